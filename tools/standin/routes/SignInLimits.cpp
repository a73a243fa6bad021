/*
 * Keeps token buckets of failed password sign-ins, one map keyed by account and one keyed by
 * client. level refills a bucket lazily each time it is read, take spends one token and give
 * returns one. allows needs at least one whole token in both buckets, while failed and refund act
 * on both. An empty client string skips the client map. A bucket that is full again is erased, so
 * the maps hold only keys with recent failures.
 */
#include "SignInLimits.h"

#include <algorithm>

namespace tarrow::standin {

double SignInLimits::level(std::map<std::string, Bucket>& buckets, const std::string& key, long long now)
{
    auto it = buckets.find(key);
    if (it == buckets.end()) return burst;
    Bucket& b = it->second;
    // Refill is linear at burst per refillSeconds, which is 0.1 token a second. A bucket at 12
    // tokens last touched 60 s ago rises to 12 + 60 × 30 / 300 = 18, capped at burst. If the clock
    // went back, the elapsed time counts as zero.
    b.tokens = std::min(burst, b.tokens + double(std::max(0LL, now - b.at)) * burst / refillSeconds);
    b.at = now;
    if (b.tokens < burst) return b.tokens;
    buckets.erase(it); // a full bucket is the same as none: only recent failures are kept
    return burst;
}

void SignInLimits::take(std::map<std::string, Bucket>& buckets, const std::string& key, long long now)
{
    const double tokens = level(buckets, key, now);
    // The count never goes below zero, so extra failures on an empty bucket still only restamp its
    // time.
    buckets[key] = Bucket{std::max(0.0, tokens - 1), now};
}

void SignInLimits::give(std::map<std::string, Bucket>& buckets, const std::string& key, long long now)
{
    const double tokens = level(buckets, key, now);
    // A bucket that a refund would fill is dropped, the same as a full bucket in level.
    if (tokens + 1 >= burst)
        buckets.erase(key);
    else
        buckets[key] = Bucket{tokens + 1, now};
}

bool SignInLimits::allows(const std::string& account, const std::string& client, long long now)
{
    return level(m_accounts, account, now) >= 1 && (client.empty() || level(m_clients, client, now) >= 1);
}

void SignInLimits::failed(const std::string& account, const std::string& client, long long now)
{
    take(m_accounts, account, now);
    if (!client.empty()) take(m_clients, client, now);
}

void SignInLimits::refund(const std::string& account, const std::string& client, long long now)
{
    give(m_accounts, account, now);
    if (!client.empty()) give(m_clients, client, now);
}

} // namespace tarrow::standin
