/*
 * AskYesNo answers from the most recently constructed live TScopedQuestionAnswer and records the
 * question there. It shows a modal box only when no answerer exists. Answerers chain through
 * previous_, so they must be destroyed in reverse order of construction.
 */
#include "ui/question.h"

#include <QMessageBox>

#include "ui/messagebox.h"
#include "ui/qtext.h"

namespace {

TScopedQuestionAnswer* g_answerer = nullptr;

}  // namespace

bool AskYesNo(const DString& text, const char* caption) {
    if (g_answerer != nullptr) {
        g_answerer->questions_.push_back({text, DString(caption)});
        return g_answerer->answer_;
    }
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(caption), ToQString(text),
                    QMessageBox::Yes | QMessageBox::No, MessageParent());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

TScopedQuestionAnswer::TScopedQuestionAnswer(bool answer) : answer_(answer), previous_(g_answerer) {
    g_answerer = this;
}

TScopedQuestionAnswer::~TScopedQuestionAnswer() { g_answerer = previous_; }
