#include "reports/pdfexport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The plugin's one entry; see ui/pdf/pdfplugin.cpp.
using TWritePdf = int (*)(const char* html_file, const char* pdf_file, char* message,
                          size_t message_size);

constexpr const char* kPluginName = "libventalo_pdf.so";

// The folder of the program or library this code was linked into.
std::filesystem::path OwnFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&WritePagePdf), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::error_code error;
    std::filesystem::path self = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::filesystem::path() : self.parent_path();
}

TWritePdf g_renderer = nullptr;

// Loads the plugin once; null (and why in message) when it cannot be.
TWritePdf LoadRenderer(DString& message) {
    TWritePdf& renderer = g_renderer;
    static std::string failure;
    if (renderer != nullptr) return renderer;
    if (failure.empty()) {
        std::filesystem::path folder = OwnFolder();
        // Beside the program in a build; an installed tool in bin/ finds it in lib/.
        for (const std::filesystem::path& candidate :
             {folder / kPluginName, folder.parent_path() / "lib" / kPluginName}) {
            if (!std::filesystem::exists(candidate)) continue;
            // Never closed: Qt cannot be unloaded from a running process.
            void* plugin = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (plugin == nullptr) {
                failure = std::string("The PDF renderer could not be loaded: ") + dlerror();
                break;
            }
            renderer = reinterpret_cast<TWritePdf>(dlsym(plugin, "ventalo_write_pdf"));
            if (renderer == nullptr)
                failure = "The PDF renderer " + candidate.string() + " is not one";
            break;
        }
        if (renderer == nullptr && failure.empty())
            failure = std::string("The PDF renderer ") + kPluginName + " is not installed in " +
                      folder.string();
    }
    if (renderer == nullptr) message = failure.c_str();
    return renderer;
}

}  // namespace

bool PdfRendererLoaded() { return g_renderer != nullptr; }

void EndProcess(int code) {
    std::fflush(nullptr);
    _exit(code);
}

bool WritePagePdf(const DString& html_file, const DString& pdf_file, DString& message) {
    TWritePdf renderer = LoadRenderer(message);
    if (renderer == nullptr) return false;
    char text[1024] = "";
    if (renderer(html_file.Text(), pdf_file.Text(), text, sizeof text) != 0) return true;
    message = text;
    return false;
}
