/*
 * Records the host's owner window, then shows a message when DirectoryExists rejects path.
 */
#include "api/entrypoints.h"

#include "base/message.h"
#include "base/paths.h"

int Init_Competition(const char* path, Forms::TForm* form) {
    SetOwnerWindow(form);
    if (!DirectoryExists(DString(path))) ShowMessage("Temp directory not found", kCaption);
    return 1;
}
