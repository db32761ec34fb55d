#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Scans of other makers' formats are converted by reader programs run as
// child processes. A reader takes "-i scan -o grid [-c]" to convert (and
// writes one percentage a line while it works) or "-i scan -d" to describe
// (three lines: lines, points per line, "1" not registered / "0"
// registered); its exit code is a ReaderExitCode:
//   0 no error, 1 no scanner-maker library, 2 image size error, 3 data
//   error, 4 reader failed to start, 5 no room in the temporary directory,
//   6 scan of one line or one point per line, 7 any other failure.

// The reader table: extensions and program entries (suite form, relative to
// programDirectory), index-aligned, each ending in "Unknown" /
// "Unknown.exe".
extern const char* const readerExtensions[];
extern const char* const readerPrograms[];

// A table entry as a path on this system: "\" becomes "/" and ".exe" goes.
std::string nativeReaderProgram(const std::string& entry);

// The table entry for the scan's (lower-cased) extension; empty when none.
std::string readerProgramForFile(const std::string& scanPath);

// Runs one reader program and collects its standard output.
class ExeLauncher : public QObject {
    Q_OBJECT
public:
    explicit ExeLauncher(const QString& program = QString(), QObject* parent = nullptr);
    ~ExeLauncher() override;

    void setProgram(const QString& program);
    // The program as file-system bytes.
    void setProgramPath(const std::string& path) { program_ = path; }
    // Nothing when no program is set. No shell is involved: each argument
    // reaches the program as given.
    void launch(const QStringList& arguments);
    // The same with the arguments as file-system bytes. Qt would hand them
    // to the program re-encoded as UTF-8, which changes a file name that is
    // not UTF-8; these reach it byte for byte.
    void launchNative(const std::vector<std::string>& arguments);
    bool isFinished() const { return finished_; }
    int exitCode() const { return result_; }
    QString output() const { return output_; }
    // What the program wrote on standard error.
    QString errorOutput() const { return errorOutput_; }
    // Ends a running program; its result becomes 7.
    void kill();
    QProcess* process() const { return process_; }

public slots:
    void processComplete(int exitCode, QProcess::ExitStatus status);
    void processError(QProcess::ProcessError error);
    void readFromStandardOutput();
    void readFromStandardError();

private:
    std::string program_;
    // The program's argument vector, ready before the child is made: the
    // child only calls exec on it.
    std::vector<std::string> nativeArguments_;
    std::vector<char*> argumentVector_;
    QString output_;
    QString errorOutput_;
    bool finished_ = false;
    bool killed_ = false;
    int result_ = 0;
    QProcess* process_;
};

// The integer at the start of the last non-empty line (an unfinished last
// line included); 0 when there is none.
int lastProgressPercent(const QString& output);

// Converts `scan` into the grid file with its reader program, showing the
// program's progress; waits until it ends or the stop hook asks for it.
int runReaderProgram(const std::string& scan, const std::string& grid, bool colour);
// Describes `scan`; the outputs are written only when the reader succeeds
// and wrote at least three lines.
int queryReaderScanInfo(const std::string& scan, int* sizeX, int* sizeY, bool* registered);
// The one entry of the "Generate XYZ File" task: PTX files (and PTX lists
// named "files.ptx") are converted here, every other format by its reader
// program.
int convertThirdPartyScan(const std::string& scan, const std::string& grid, bool colour);

std::string readerErrorMessage(int code);

// The reader's own reason for the failure of the last conversion or
// description (a reader program's last line on standard error, or the PTX
// reader's reason); empty when it gave none or did not fail. Both are of
// the calling thread's last call.
const std::string& lastReaderFailure();
// What the last conversion took as it could, one text each (a PTX point
// line that is no point, with its line number).
const std::vector<std::string>& lastReaderWarnings();
// The open-file filters: the own formats and PTX, the readers present
// beside this program, then all of them.
std::vector<std::string> readerFileFilters();
