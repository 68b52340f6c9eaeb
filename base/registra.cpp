#include "base/registra.h"

#include <cstring>
#include <filesystem>

#include "base/ttemps.h"

namespace {

TRegistraGPS* g_module_log = nullptr;

const char kStartOfLog[] = "\r\n*****";

}  // namespace

TRegistra::TRegistra(const char* name) : name_(name) {
    InProgramDir(name_);
    TTemps now;
    now.SetNow();
    DString banner;
    for (int i = 0; i < 64; ++i) banner << '*';
    banner << "\n" << now.DateTimeText() << " Start\n";
    Write(banner.Text(), false);
}

TRegistra::~TRegistra() {
    if (file_ != nullptr) {
        std::fputs("fin\n", file_);
        std::fclose(file_);
        file_ = nullptr;
    }
}

bool TRegistra::Open() {
    file_ = std::fopen(name_.Text(), "r+b");
    if (file_ == nullptr) file_ = std::fopen(name_.Text(), "w+b");
    if (file_ == nullptr) return false;
    // Every log starts with the same mark; a log this writer created already
    // holds exactly these bytes there.
    std::fwrite(kStartOfLog, 1, sizeof kStartOfLog - 1, file_);
    std::fseek(file_, 0, SEEK_END);
    return true;
}

void TRegistra::Write(const char* text, bool with_time) {
    if (!rotation_ready_) {
        old_name_.Path() = ChangeExtension(name_.Path(), ".OLD");
        rotation_ready_ = true;
    }
    if (text == nullptr) text = "";
    bool ends_line = std::strchr(text, '\n') != nullptr;
    if (file_ == nullptr && !Open()) return;
    std::fputs("\r\n", file_);
    if (with_time) {
        TTemps now;
        now.SetNow();
        std::fprintf(file_, "%s  ", now.DateTimeText().Text());
    }
    std::fputs(text, file_);
    if (!ends_line) return;
    long position = std::ftell(file_);
    std::fclose(file_);
    file_ = nullptr;
    if (position >= kRotationSize) Rotate();
}

void TRegistra::Rotate() {
    std::error_code error;
    std::filesystem::remove(old_name_.Text(), error);
    std::filesystem::rename(name_.Text(), old_name_.Text(), error);
    std::FILE* fresh = std::fopen(name_.Text(), "wb");
    if (fresh == nullptr) throw "Can\xC2\xB4t open file REGISTRA to write";
    std::fputc(' ', fresh);
    std::fclose(fresh);
}

TRegistraGPS::TRegistraGPS() : TRegistra("ventalo.log") { g_module_log = this; }

TRegistraGPS::~TRegistraGPS() {
    if (g_module_log == this) g_module_log = nullptr;
}

TRegistraGPS* ModuleLog() { return g_module_log; }

void LogWrite(const char* text, bool with_time) {
    if (g_module_log != nullptr) g_module_log->Write(text, with_time);
}
