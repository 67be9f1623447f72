/*
 * Shows the launcher's messages and ends the program after a fatal one. Two function-local statics
 * hold a replaceable message sink and program end; while set, each is used instead of a message
 * box or the immediate exit.
 */
#include "ui/messages.h"

#include "ui/look.h"

#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace tarvenor::ui {
namespace {

MessageSink& messageSink()
{
    static MessageSink sink;
    return sink;
}

std::function<void(int)>& programEnd()
{
    static std::function<void(int)> end;
    return end;
}

} // namespace

void setMessageSink(MessageSink sink)
{
    messageSink() = std::move(sink);
}

void setProgramEnd(std::function<void(int)> end)
{
    programEnd() = std::move(end);
}

void showMessage(QWidget* parent, const QString& text)
{
    // A set sink takes every message, blocking or not, and no box is made.
    if (messageSink()) {
        messageSink()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

void showNonBlockingMessage(QWidget* parent, const QString& text)
{
    if (messageSink()) {
        messageSink()(parent, text);
        return;
    }
    static const QString kName = QStringLiteral("RunMessage");
    constexpr int kMostShown = 3;
    // With a parent, an open box is found as its direct child named RunMessage and later texts
    // join it; without a parent each call makes a new box.
    auto* box =
        parent ? parent->findChild<QMessageBox*>(kName, Qt::FindDirectChildrenOnly) : nullptr;
    if (box == nullptr) {
        box = new QMessageBox(QMessageBox::NoIcon, kApplicationTitle, {}, QMessageBox::Ok, parent);
        box->setObjectName(kName);
        box->setTextFormat(Qt::PlainText);
        box->setWindowModality(Qt::NonModal);
        // Deleted once closed, so the next message starts a new box with an empty text list.
        box->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Every text shown so far in this window, newest first.
    QStringList texts = box->property("texts").toStringList();
    texts.prepend(text);
    // With a fourth text, the oldest of the three shown is dropped.
    while (texts.size() > kMostShown)
        texts.removeLast();
    box->setProperty("texts", texts);
    box->setText(texts.join(QStringLiteral("\n\n\u2014\n\n")));
    box->show();
    box->raise();
}

void endProgramWithMessage(std::string_view message, std::string_view detail)
{
    // The detail goes only to standard error; the box shows the message alone.
    std::fprintf(stderr, "tarvenor: %s: %s\n", std::string(message).c_str(),
                 std::string(detail).c_str());
    showMessage(nullptr, toQString(message));
    if (programEnd()) {
        programEnd()(EXIT_FAILURE);
        return;
    }
    // At once: no window's close handling runs, and every setting is already on disk whole.
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace tarvenor::ui
