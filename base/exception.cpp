#include "base/exception.h"

#include "base/vector.h"

ExceptionKind CurrentExceptionText(DString& text) {
    text = "";
    try {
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
        text << "TXErrorVectoresDG " << static_cast<int>(e.Code());
        return ExceptionKind::kVector;
    } catch (const std::exception& e) {
        text = e.what();
        return ExceptionKind::kOther;
    } catch (...) {
        return ExceptionKind::kOther;
    }
}
