// The module's exception kinds.
//
// Errors travel as one of four kinds:
//   - a C text (const char*), for example "Error al abrir base de datos";
//   - a DString;
//   - Exception, the toolkit's exception class: a message text; the database
//     layer and the user interface throw it where the toolkit would;
//   - TXErrorVectoresDG (base/vector.h), container index errors.
// Handlers that catch everything turn any of them into one message text with
// ExceptionText.
#pragma once

#include <exception>
#include <string>

#include "base/dstring.h"

class Exception : public std::exception {
public:
    explicit Exception(const DString& message) : message_(message.Text()) {}
    explicit Exception(const char* message) : message_(message == nullptr ? "" : message) {}
    const DString& Message() const { return message_; }
    const char* what() const noexcept override { return message_.Text(); }

private:
    DString message_;
};

// Kinds of exception a catch-everything handler can name.
enum class ExceptionKind { kText, kDString, kToolkit, kVector, kOther };

// Rethrows the exception in flight and reports its kind and text: the C text,
// the DString, the toolkit exception's message, "index error <code> (<what
// it means>)" for index errors, and std::exception::what() or "" for
// anything else.
// REQUIRES: called from inside a catch block.
ExceptionKind CurrentExceptionText(DString& text);
