/*
 * Saves one sheet to disk through a temporary file in the target's folder. saveWorkbook checks the
 * format and the path, then creates the temporary file. It streams the chosen writer into that
 * file through a buffered FileSink, closes it and renames it over the target. Every failure
 * becomes a SaveError that names the path; TemporaryFile's destructor deletes the temporary file
 * on any exit before keep().
 */
#include "files/Save.h"

#include "files/Biff.h"
#include "files/Cfb.h"
#include "files/Html.h"
#include "files/Sink.h"

#include <windows.h>

#include <new>
#include <utility>

namespace files {

namespace {

std::string systemMessage(DWORD code) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text, which LocalFree releases;
    // when no message is found, the error number is used instead.
    std::string message = n && text ? std::string(text, n) : "system error " + std::to_string(code);
    if (text) LocalFree(text);
    // Trailing line breaks, spaces and periods are trimmed so that each caller can add its own
    // ending.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.'))
        message.pop_back();
    return message;
}

// Owns a file handle.
class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    // The swap gives this object's old handle to other, whose destructor then closes it.
    FileHandle& operator=(FileHandle&& other) noexcept {
        std::swap(h_, other.h_);
        return *this;
    }
    ~FileHandle() { close(); }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    bool close() {
        if (!valid()) return true;
        // The handle is marked invalid before CloseHandle runs, so a second close or the
        // destructor never closes it again; an already invalid handle counts as closed.
        return CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE)) != 0;
    }

private:
    HANDLE h_;
};

// The temporary file beside the target: deleted unless it has been renamed over the target.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!kept_) DeleteFileA(path_.c_str());
    }
    const std::string& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

class FileSink : public Sink {
public:
    explicit FileSink(HANDLE file) : file_(file) { buffer_.reserve(kBuffer); }
    void write(std::string_view bytes) override {
        // A write that would overflow the 64 KiB buffer flushes it first, and a write at least as
        // large as the buffer goes straight to the file, so buffer_ never grows past kBuffer.
        if (buffer_.size() + bytes.size() > kBuffer) flush();
        if (bytes.size() >= kBuffer) put(bytes);
        else buffer_.append(bytes);
    }
    void flush() {
        put(buffer_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t kBuffer = 1 << 16;
    void put(std::string_view bytes) {
        while (!bytes.empty()) {
            // WriteFile takes a DWORD length, so the bytes go in pieces of at most 1 GiB and a
            // short write resumes with what remains; a write of zero bytes is treated as a
            // failure, so the loop cannot spin.
            DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30)), written = 0;
            if (!WriteFile(file_, bytes.data(), chunk, &written, nullptr) || written == 0)
                throw SaveError(systemMessage(GetLastError()) + ".");
            bytes.remove_prefix(written);
        }
    }
    HANDLE file_;
    std::string buffer_;
};

[[noreturn]] void cannotSave(const std::string& path, const std::string& why) {
    throw SaveError("Cannot save \"" + path + "\": " + why);
}

// The folder part of a Windows path: "c:\temp" of "c:\temp\demo.htm", "c:\" of "c:\demo.htm",
// "." of a bare name.
std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    // A drive-relative name such as "c:demo.htm" gives "c:.", the current folder of that drive.
    if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) + "." : ".";
    // A root keeps its backslash ("\" or "c:\"), since without it the name would not mean the
    // root.
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

// The writers know no file name: what stops one is said here, with the file's name.
void writeFormat(const sheet::SheetView& sheet, int format, const std::string& path, FileSink& out) {
    // flush runs inside the try so that its write errors are reported with the path like any other
    // failure; a SaveError from the sink is wrapped again with the path in front.
    try {
        if (format == sheet::xl::Html) {
            html::writeDocument(sheet, out, GetACP());
        } else {
            // The workbook form is built whole in memory and then wrapped in a compound file as
            // the stream named Workbook.
            std::string stream = biff::workbookStream(sheet);
            cfb::write(stream, u"Workbook", out);
        }
        out.flush();
    } catch (const std::bad_alloc&) {
        cannotSave(path, "there is not enough memory to write the file.");
    } catch (const std::exception& e) {
        cannotSave(path, e.what());
    } catch (...) {
        cannotSave(path, "an unexpected error stopped the writer.");
    }
}

}  // namespace

void saveWorkbook(const sheet::SheetView& sheet, const std::string& path, int format) {
    if (format != sheet::xl::Html && format != sheet::xl::WorkbookNormal)
        throw SaveError("The file format " + std::to_string(format) +
                        " cannot be saved here: use 44 for a web page (HTML) or -4143 for a workbook.");
    // A path made only of whitespace counts as no path.
    if (path.empty() || path.find_first_not_of(" \t\r\n") == std::string::npos)
        throw SaveError("No file name was given to save the workbook under.");
    const std::string folder = folderOf(path);
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        cannotSave(path, "the folder \"" + folder +
                             "\" does not exist. Create the folder or choose another place to save the file.");
    DWORD target = GetFileAttributesA(path.c_str());
    if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY))
        cannotSave(path, "a folder of that name is already there.");
    // Windows refuses to rename over a read-only file; Wine does not, so the test is made here.
    if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_READONLY))
        cannotSave(path, "the file that is there is read-only.");

    char tempName[MAX_PATH];
    // With 0 as the unique number, GetTempFileNameA creates an empty file under a new name in the
    // target's folder, so the later rename stays within one volume.
    if (!GetTempFileNameA(folder.c_str(), "sav", 0, tempName))
        cannotSave(path, "no file can be written in the folder \"" + folder + "\" (" +
                             systemMessage(GetLastError()) + ").");
    // From here on, every throw removes the temporary file.
    TemporaryFile temp(tempName);
    {
        // Share mode 0 keeps others out while the file is written; the scope closes the handle
        // before the rename, which an open handle would block.
        FileHandle file(CreateFileA(temp.path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid())
            cannotSave(path, systemMessage(GetLastError()) + ".");
        FileSink sink(file.get());
        writeFormat(sheet, format, path, sink);
        // The result of the close is checked, since a failing close may mean the data did not all
        // reach the file.
        if (!file.close()) throw SaveError("Could not finish writing \"" + path + "\": " + systemMessage(GetLastError()) + ".");
    }
    // MOVEFILE_WRITE_THROUGH returns only once the move is on disk, and replacing the existing
    // file makes the new one appear whole.
    if (!MoveFileExA(temp.path().c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        cannotSave(path, systemMessage(GetLastError()) + ". The file may be open in another program or read-only.");
    temp.keep();
}

}  // namespace files
