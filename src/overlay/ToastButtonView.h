#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>

namespace tarrow {

// What a caller puts at the trailing end of a bar toast: a text button ("Open", "Undo") whose action
// runs on the main thread and then closes the toast it belongs to, or a QML component of its own
// (`source`, given `properties` and `toast`, its model; it closes its toast with
// `toast.requestClose()`).
struct ToastButtonView
{
    QString title;
    std::function<void()> action;
    bool closesToast = true;
    QUrl source;
    QVariantMap properties;

    static ToastButtonView textButton(QString title, std::function<void()> action)
    {
        ToastButtonView view;
        view.title = std::move(title);
        view.action = std::move(action);
        return view;
    }

    bool isEmpty() const { return title.isEmpty() && source.isEmpty(); }
};

} // namespace tarrow
