#pragma once

#include <QMessageBox>

#include <functional>

// Runs the program's modal message boxes. Tests set an answer hook: the box
// still opens for real, and the button the hook names is clicked as soon as
// its event loop runs. Without a hook the user answers.
class VPModalBox {
public:
    using Answer = std::function<QMessageBox::StandardButton(const QMessageBox &box)>;

    static void setAnswerHook(Answer answer);
    static QMessageBox::StandardButton exec(QMessageBox &box);
    // Shows a box without waiting for the answer (the hook still answers it).
    static void show(QMessageBox *box);
};
