/*
 * Declares the dictionary page's view model. QML binds to its properties, most of them plain
 * MEMBER fields, and calls its invokable actions, while filteredItems and personalCount are
 * computed from GlossaryStores on each read. The edit state lives in editingItemID, which QML sees
 * as text, with an empty string meaning no row is being edited. The setters and getters further
 * down give tests the same access QML has through the properties.
 */
#pragma once

#include "account/ToastFunction.h"
#include "models/GlossaryItem.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tarrow {

class Clock;
class GlossaryStores;

// The dictionary page's state: the add row, search, tab, edit row and error line, and the list
// of entries for the tab and search (personal entries first, then the team's, in stored order).
class GlossaryViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard's model factory")
    Q_PROPERTY(QString newTerm MEMBER m_newTerm NOTIFY newTermChanged)
    Q_PROPERTY(QString newReplacementTerm MEMBER m_newReplacementTerm NOTIFY newReplacementTermChanged)
    Q_PROPERTY(bool isReplacementEnabled MEMBER m_isReplacementEnabled NOTIFY isReplacementEnabledChanged)
    Q_PROPERTY(QString searchText MEMBER m_searchText NOTIFY searchTextChanged)
    Q_PROPERTY(
        QString editingItemID READ editingItemIdText WRITE setEditingItemIdText NOTIFY editingItemIDChanged)
    Q_PROPERTY(QString editTerm MEMBER m_editTerm NOTIFY editTermChanged)
    Q_PROPERTY(QString editReplacementTerm MEMBER m_editReplacementTerm NOTIFY editReplacementTermChanged)
    Q_PROPERTY(QString selectedTab MEMBER m_selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool showDuplicateError READ showDuplicateError NOTIFY errorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    Q_PROPERTY(QVariantList filteredItems READ filteredItemsList NOTIFY itemsChanged)
    Q_PROPERTY(int personalCount READ personalCount NOTIFY itemsChanged)
    Q_PROPERTY(QStringList tabs READ tabs CONSTANT)

public:
    // How long showError keeps the error line visible, passed to the Clock's single shot.
    static constexpr qint64 errorVisibleMs = 3000;
    // Shown when a store call fails and the term already matched an entry before the call.
    static inline const QString duplicateMessage =
        QStringLiteral("This term already exists in your glossary.");
    // Shown for any other failed add or save.
    static inline const QString failureMessage =
        QStringLiteral("The term could not be saved. Please try again.");

    // The stores and clock are held by reference and must outlive the model; toast may be empty.
    GlossaryViewModel(GlossaryStores& stores, Clock& clock, ToastFunction toast, QObject* parent = nullptr);

    std::vector<GlossaryItem> filteredItems() const;
    QVariantList filteredItemsList() const;
    int personalCount() const;
    // filteredItems recognises four tab names by exact string; any other selection shows the
    // personal list.
    QStringList tabs() const { return glossaryFilterOptions(); }
    bool showDuplicateError() const { return m_showDuplicateError; }
    QString errorMessage() const { return m_errorMessage; }
    // nullopt when no entry is being edited.
    const std::optional<QUuid>& editingItemID() const { return m_editingItemID; }
    QString editingItemIdText() const;
    void setEditingItemIdText(const QString& id);

    Q_INVOKABLE void addTerm();
    // Applies a finished add: success clears the add row, and failure shows one of the two
    // messages.
    void handleAddResult(bool success, bool duplicate);
    Q_INVOKABLE void deleteTerm(const QString& id);
    void startEditing(const GlossaryItem& item);
    Q_INVOKABLE void startEditingId(const QString& id);
    Q_INVOKABLE void saveEdit();
    // Drops the returned task; the toast reports the outcome.
    Q_INVOKABLE void refreshTeam() { refreshTeamTerms(); }
    QCoro::Task<> refreshTeamTerms();
    // The page was shown: fetch the personal list again.
    Q_INVOKABLE void pageShown();

    // Test access to the plain fields.
    void setNewTerm(const QString& t)
    {
        // Unlike QML's MEMBER writes, these setters emit even when the value is unchanged;
        // searchText and selectedTab changes also refilter through itemsChanged.
        m_newTerm = t;
        Q_EMIT newTermChanged();
    }
    QString newTerm() const { return m_newTerm; }
    void setNewReplacementTerm(const QString& t)
    {
        m_newReplacementTerm = t;
        Q_EMIT newReplacementTermChanged();
    }
    QString newReplacementTerm() const { return m_newReplacementTerm; }
    void setReplacementEnabled(bool on)
    {
        m_isReplacementEnabled = on;
        Q_EMIT isReplacementEnabledChanged();
    }
    void setSearchText(const QString& t)
    {
        m_searchText = t;
        Q_EMIT searchTextChanged();
    }
    void setSelectedTab(const QString& t)
    {
        m_selectedTab = t;
        Q_EMIT selectedTabChanged();
    }
    void setEditTerm(const QString& t)
    {
        m_editTerm = t;
        Q_EMIT editTermChanged();
    }
    QString editTerm() const { return m_editTerm; }
    void setEditReplacementTerm(const QString& t)
    {
        m_editReplacementTerm = t;
        Q_EMIT editReplacementTermChanged();
    }
    QString editReplacementTerm() const { return m_editReplacementTerm; }

Q_SIGNALS:
    void newTermChanged();
    void newReplacementTermChanged();
    void isReplacementEnabledChanged();
    void searchTextChanged();
    void editingItemIDChanged();
    void editTermChanged();
    void editReplacementTermChanged();
    void selectedTabChanged();
    void errorChanged();
    // Raised for store changes and for tab or search changes; filteredItems and personalCount are
    // both read on it.
    void itemsChanged();

private:
    QCoro::Task<> runAdd(QString term, bool team);
    QCoro::Task<> runEdit(QUuid id, QString term);
    QCoro::Task<> runDelete(QUuid id, bool team);
    void handleEditResult(bool success, bool duplicate);
    void showError(const QString& message);
    bool termExists(const std::vector<GlossaryItem>& list, const QString& term,
                    std::optional<QUuid> except = std::nullopt) const;

    GlossaryStores& m_stores;
    Clock& m_clock;
    ToastFunction m_toast;
    QString m_newTerm;
    QString m_newReplacementTerm;
    bool m_isReplacementEnabled = false;
    QString m_searchText;
    // Parsed from text and formatted back to text by the editingItemID property.
    std::optional<QUuid> m_editingItemID;
    QString m_editTerm;
    QString m_editReplacementTerm;
    // Must equal the "All Terms" name that filteredItems checks, so the default tab shows both
    // lists.
    QString m_selectedTab = QStringLiteral("All Terms");
    // Set by showError for either message and cleared by its timer.
    bool m_showDuplicateError = false;
    QString m_errorMessage;
};

} // namespace tarrow
