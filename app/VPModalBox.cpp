/*
 * Lets tests answer message boxes: the stored hook is read as each box opens, and a zero-delay
 * timer tied to the box clicks the named button once the event loop runs.
 */
#include "VPModalBox.h"

#include <QAbstractButton>
#include <QTimer>

namespace {

VPModalBox::Answer &answerHook()
{
    static VPModalBox::Answer hook;
    return hook;
}

} // namespace

void VPModalBox::setAnswerHook(Answer answer)
{
    answerHook() = std::move(answer);
}

namespace {

void answerSoon(QMessageBox *box)
{
    if (const VPModalBox::Answer answer = answerHook()) {
        QTimer::singleShot(0, box, [box, answer] {
            // A button the box lacks rejects it instead, so the box still closes.
            if (QAbstractButton *button = box->button(answer(*box)))
                button->click();
            else
                box->reject();
        });
    }
}

} // namespace

QMessageBox::StandardButton VPModalBox::exec(QMessageBox &box)
{
    answerSoon(&box);
    return QMessageBox::StandardButton(box.exec());
}

void VPModalBox::show(QMessageBox *box)
{
    box->setModal(false);
    box->show();
    answerSoon(box);
}
