// The module's log file.
//
// TRegistra appends entries to a text file in the program directory and,
// when an entry that ends a line leaves the file at 499,998 bytes or more,
// moves it to the same name with the extension ".OLD" and starts a new one.
// A log that cannot be opened makes writing a no-op.
//
// TRegistraGPS is the module-wide log, "ventalo.log"; the module creates it
// at load (which writes the start banner) and destroys it at unload.
//
// Thread rules: one thread writes at a time (REQUIRES: external
// synchronization).
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/dstring.h"
#include "base/paths.h"

class TRegistra {
public:
    static constexpr long kRotationSize = 499'998;

    // name: a file name, placed in the program directory.
    explicit TRegistra(const char* name);
    ~TRegistra();
    TRegistra(const TRegistra&) = delete;
    TRegistra& operator=(const TRegistra&) = delete;

    // Writes "\r\n", the local date and time and two blanks when with_time is
    // set, then text. An entry whose text holds a line feed ends a line and
    // closes the file; any other entry leaves it open for the next one.
    // Throws the C text "Can´t open file REGISTRA to write" when a rotation
    // cannot create the new log.
    void Write(const char* text, bool with_time);

    const DString& FileNamePath() const { return name_.Path(); }
    const DString& OldNamePath() const { return old_name_.Path(); }

private:
    bool Open();
    void Rotate();

    std::FILE* file_ = nullptr;
    bool rotation_ready_ = false;
    TStringNomFitx name_;
    TStringNomFitx old_name_;
};

class TRegistraGPS : public TRegistra {
public:
    TRegistraGPS();
    ~TRegistraGPS();

private:
    DString unused_text_;
    int32_t unused_number_ = 0;
};

// The module-wide log; null before load and after unload.
TRegistraGPS* ModuleLog();
// Writes to the module-wide log when there is one.
void LogWrite(const char* text, bool with_time);
