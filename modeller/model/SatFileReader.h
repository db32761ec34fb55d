#pragma once
// Opens a project file (a text ".sat" or binary ".sab" kernel file), locks it
// while the model is open and restores its entity list. A failed read leaves
// the kernel model and the file as they were.

#include <cstdio>
#include <string>

class ENTITY_LIST;

// The reader's status codes and their messages.
enum SatReadStatus : int {
    SatCannotOpen = 3,
    SatWrongExtension = 6,
    SatRead = 7,
    SatRestoreFailed = 11,
    SatLocked = 15,
};
// "Cannot open file!", ...; empty for another code.
const char* satReadStatusText(int status);

class SatFileReader {
public:
    SatFileReader();
    ~SatFileReader();
    SatFileReader(const SatFileReader&) = delete;
    SatFileReader& operator=(const SatFileReader&) = delete;

    // path is a suite path. Unless readOnly, the file is opened for update
    // and locked in whole (also against a second open in this process); it
    // then stays open and locked for the model's next save.
    int read(const char* path, bool readOnly);
    bool succeeded() const { return status == SatRead; }
    // Steps after the open: restores the list from an open stream (text or
    // binary) and scans it for viewpoints and scan nodes; the status.
    int restoreFrom(FILE* stream, bool text);

    int getStatus() const { return status; }
    // The status's message for the user; a file that could not be opened or
    // read is named as this system writes paths, with the reason.
    std::string statusMessage() const;
    bool getHasViewpoints() const { return hasViewpoints != 0; }
    bool isSingleScan() const { return singleScan != 0; }
    const std::string& getPath() const { return path; }
    const std::string& getScanName() const { return scanName; }
    ENTITY_LIST& getEntities() { return *entities; }
    // The open, locked file (null when none); the caller takes it over.
    FILE* takeFile();
    FILE* getFile() const { return file; }

private:
    int status = 0;
    int hasViewpoints = 0;
    int singleScan = 0;
    FILE* file = nullptr;
    std::string path;
    std::string scanName;
    std::string failure;  // why the last open or restore failed
    ENTITY_LIST* entities = nullptr;

    void closeFile();
};

// Locks the whole of an open file without waiting: false when another open
// of it (in this process or another) holds the lock.
bool lockWholeFile(FILE* file);
