// Yes/No questions to the user.
//
// AskYesNo shows a modal question box on the GUI thread. Tests install an
// answerer instead, which records each question and answers it without a
// window.
//
// Thread rules: main thread only.
#pragma once

#include <vector>

#include "base/dstring.h"

// True when the user answers Yes.
bool AskYesNo(const DString& text, const char* caption);

// Answers every question with `answer` and records it, while it lives.
class TScopedQuestionAnswer {
public:
    explicit TScopedQuestionAnswer(bool answer);
    ~TScopedQuestionAnswer();
    TScopedQuestionAnswer(const TScopedQuestionAnswer&) = delete;
    TScopedQuestionAnswer& operator=(const TScopedQuestionAnswer&) = delete;

    struct Question {
        DString text;
        DString caption;
    };
    const std::vector<Question>& Questions() const { return questions_; }
    void SetAnswer(bool answer) { answer_ = answer; }

private:
    friend bool AskYesNo(const DString& text, const char* caption);

    bool answer_;
    std::vector<Question> questions_;
    TScopedQuestionAnswer* previous_;
};
