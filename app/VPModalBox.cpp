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

QMessageBox::StandardButton VPModalBox::exec(QMessageBox &box)
{
    if (const Answer answer = answerHook()) {
        QTimer::singleShot(0, &box, [&box, answer] {
            if (QAbstractButton *button = box.button(answer(box)))
                button->click();
            else
                box.reject();
        });
    }
    return QMessageBox::StandardButton(box.exec());
}
