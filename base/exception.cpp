/*
 * Names the exception in flight by rethrowing it inside a try and catching each of the module's
 * error kinds in turn.
 */
#include "base/exception.h"

#include "base/vector.h"

namespace {

const char* IndexErrorMeaning(int32_t code) {
    switch (code) {
        case TXErrorVectoresDG::kNoGrowth:
            return "a list that cannot grow is full";
        case TXErrorVectoresDG::kOutOfRange:
            return "no entry at that position";
        case TXErrorVectoresDG::kEmptySlot:
            return "the entry at that position is empty";
        default:
            // Any code not listed above reads as a position before the start of a list.
            return "a position before the start of a list";
    }
}

}  // namespace

ExceptionKind CurrentExceptionText(DString& text) {
    // Cleared first, so the catch-all case returns an empty text.
    text = "";
    try {
        // The catch order matters: Exception derives from std::exception and must be caught before
        // it to report kToolkit.
        throw;
    } catch (const char* message) {
        text = message;
        return ExceptionKind::kText;
    } catch (const DString& message) {
        text = message;
        return ExceptionKind::kDString;
    } catch (const Exception& e) {
        text = e.Message();
        return ExceptionKind::kToolkit;
    } catch (const TXErrorVectoresDG& e) {
        text << "index error " << static_cast<int>(e.Code()) << " (" << IndexErrorMeaning(e.Code())
             << ")";
        return ExceptionKind::kVector;
    } catch (const std::exception& e) {
        text = e.what();
        return ExceptionKind::kOther;
    } catch (...) {
        return ExceptionKind::kOther;
    }
}
