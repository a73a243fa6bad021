#pragma once

#include <map>
#include <string>

namespace tarrow::standin {

// Failed password sign-ins, limited as the hosted auth service limits sign-ins: a bucket of 30
// per account and per client address that refills at 30 every 5 minutes. Once a bucket is empty
// every password sign-in it covers is refused, the right password too, until it refills. An empty
// client has no bucket of its own: only the account's counts.
class SignInLimits
{
public:
    static constexpr double burst = 30;
    static constexpr double refillSeconds = 300;

    bool allows(const std::string& account, const std::string& client, long long now);
    void failed(const std::string& account, const std::string& client, long long now);
    // Gives back what failed() took, for an attempt that turned out right: the password is checked
    // outside the lock, so each attempt takes its share before, and parallel guesses cannot
    // overdraw a bucket.
    void refund(const std::string& account, const std::string& client, long long now);

private:
    struct Bucket
    {
        double tokens = burst;
        long long at = 0;
    };
    double level(std::map<std::string, Bucket>& buckets, const std::string& key, long long now);
    void take(std::map<std::string, Bucket>& buckets, const std::string& key, long long now);
    void give(std::map<std::string, Bucket>& buckets, const std::string& key, long long now);

    std::map<std::string, Bucket> m_accounts;
    std::map<std::string, Bucket> m_clients;
};

} // namespace tarrow::standin
