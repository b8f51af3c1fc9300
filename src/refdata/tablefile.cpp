// The one place where table files are opened and read: POSIX file
// descriptors relative to an opened folder, or, on Windows, streams on a
// canonical folder path.
#include "refdata/tablefile.h"

#include <cerrno>
#include <cstring>
#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hrg {
namespace {

#if defined(_WIN32)
// The colon counts too, so a drive-relative prefix such as "C:new" splits into the folder "C:" and
// the name prefix "new".
constexpr const char* kSeparators = "/\\:";
#else
constexpr const char* kSeparators = "/";
#endif

#if !defined(_WIN32)
// `name` may also be a phrase for a folder, as the TableFolder constructor passes it. ENOENT gets
// fixed wording in place of the system's text.
std::string OpenProblem(const std::string& name, int error) {
  if (error == ENOENT) return name + " is missing";
  return name + " cannot be opened: " + std::strerror(error);
}
#endif

// `kind` is null when KindName does not recognise the file type; the sentence then leaves the kind
// out.
std::string NotRegularProblem(const std::string& name, const char* kind) {
  if (kind == nullptr) return name + " is not a regular file";
  return name + " is " + kind + ", not a regular file";
}

}  // namespace

// The default member initialisers run before the assignment, so on POSIX descriptor_ is already -1
// and the assignment has nothing to close.
TableFile::TableFile(TableFile&& other) noexcept { *this = std::move(other); }

// Records the failure without closing the file, so isOpen() can stay true after a read error; Read
// stops because problem_ is set.
void TableFile::Fail(std::string problem, bool missing) {
  problem_ = std::move(problem);
  missing_ = missing;
}

// Splits the prefix at its last separator: "tables/v2-" gives the folder "tables/" and the name
// prefix "v2-", so Open("Lists.csv.enc") looks for "v2-Lists.csv.enc" in it. A folder that cannot
// be opened is recorded in problem_, not thrown.
TableFolder::TableFolder(const std::string& prefix) {
  const size_t separator = prefix.find_last_of(kSeparators);
  // The separator stays with the folder, so "/v2-" gives the root "/" and not an empty folder
  // name.
  folderName_ = separator == std::string::npos ? "." : prefix.substr(0, separator + 1);
  namePrefix_ = separator == std::string::npos ? prefix : prefix.substr(separator + 1);
#if defined(_WIN32)
  std::error_code error;
  folder_ = std::filesystem::canonical(std::filesystem::path(folderName_), error);
  // Runs only when canonical succeeded, because is_directory overwrites `error` and would lose the
  // first reason.
  if (!error && !std::filesystem::is_directory(folder_, error)) {
    error = std::make_error_code(std::errc::not_a_directory);
  }
  if (error) {
    folderMissing_ = error == std::errc::no_such_file_or_directory;
    problem_ = "the folder " + folderName_ +
               (folderMissing_ ? " is missing" : " cannot be opened: " + error.message());
  }
#else
  // Search permission is all openat needs; a folder that may not be listed
  // still serves its files, as a path would.
#if defined(O_PATH)
  constexpr int kSearchOnly = O_PATH;
#else
  constexpr int kSearchOnly = O_RDONLY;
#endif
  // O_DIRECTORY makes the open fail for anything but a directory, so the handle can serve as the
  // base of fstatat and openat.
  descriptor_ = ::open(folderName_.c_str(), kSearchOnly | O_DIRECTORY | O_CLOEXEC);
  if (descriptor_ < 0) {
    folderMissing_ = errno == ENOENT;
    problem_ = OpenProblem("the folder " + folderName_, errno);
  }
#endif
}

TableFile TableFolder::Named(std::string_view fileName) const {
  TableFile file;
  file.name_ = namePrefix_ + std::string(fileName);
  // Empty only when the prefix is empty or ends in a separator and `fileName` is empty too, as in
  // OpenTableFile("tables/").
  if (file.name_.empty()) {
    file.Fail(NotRegularProblem(folderName_, "a directory"));
  } else if (!problem_.empty()) {
    // Passing folderMissing_ on makes missing() true for a file whose whole folder is absent.
    file.Fail(file.name_ + " cannot be opened: " + problem_, folderMissing_);
  }
  return file;
}

// The last part of the path becomes the name prefix, to which "" adds nothing. The temporary
// folder closes on return; the file stays usable through its own handle.
TableFile OpenTableFile(const std::string& path) { return TableFolder(path).Open(""); }

#if defined(_WIN32)

TableFile::~TableFile() = default;

TableFile& TableFile::operator=(TableFile&& other) noexcept {
  name_ = std::move(other.name_);
  problem_ = std::move(other.problem_);
  missing_ = other.missing_;
  size_ = other.size_;
  stream_ = std::move(other.stream_);
  return *this;
}

bool TableFile::isOpen() const { return stream_.is_open(); }

size_t TableFile::Read(char* buffer, size_t size) {
  if (!stream_.is_open() || !problem_.empty()) return 0;
  stream_.read(buffer, static_cast<std::streamsize>(size));
  const size_t count = static_cast<size_t>(stream_.gcount());
  // Reaching the end sets failbit together with eofbit, so failbit counts as an error only without
  // eofbit. Bytes read before an error are still returned.
  if (stream_.bad() || (stream_.fail() && !stream_.eof())) Fail(name_ + " cannot be read");
  return count;
}

TableFolder::~TableFolder() = default;

namespace {

const char* KindName(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory:
      return "a directory";
    case std::filesystem::file_type::character:
      return "a character device";
    case std::filesystem::file_type::block:
      return "a block device";
    case std::filesystem::file_type::fifo:
      return "a FIFO";
    case std::filesystem::file_type::socket:
      return "a socket";
    default:
      return nullptr;
  }
}

}  // namespace

TableFile TableFolder::Open(std::string_view fileName) const {
  TableFile file = Named(fileName);
  if (!file.problem_.empty()) return file;
  const std::filesystem::path path = folder_ / file.name_;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // Tested before `error`, which may be set as well when the name does not exist.
  if (status.type() == std::filesystem::file_type::not_found) {
    file.Fail(file.name_ + " is missing", true);
    return file;
  }
  if (error) {
    file.Fail(file.name_ + " cannot be opened: " + error.message());
    return file;
  }
  if (status.type() != std::filesystem::file_type::regular) {
    file.Fail(NotRegularProblem(file.name_, KindName(status.type())));
    return file;
  }
  file.stream_.open(path, std::ios::in | std::ios::binary);
  if (!file.stream_.is_open()) {
    file.Fail(file.name_ + " cannot be opened");
    return file;
  }
  const uintmax_t size = std::filesystem::file_size(path, error);
  // An unknown size does not fail the open, so a size of 0 does not prove that the file is empty.
  file.size_ = error ? 0 : size;
  return file;
}

#else

namespace {

const char* KindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return nullptr;
}

}  // namespace

TableFile::~TableFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

TableFile& TableFile::operator=(TableFile&& other) noexcept {
  // Without this check a self-move would close the file it is meant to keep.
  if (this == &other) return *this;
  if (descriptor_ >= 0) ::close(descriptor_);
  name_ = std::move(other.name_);
  problem_ = std::move(other.problem_);
  missing_ = other.missing_;
  size_ = other.size_;
  // The source is left with -1, so its destructor does not close the descriptor now owned here.
  descriptor_ = std::exchange(other.descriptor_, -1);
  return *this;
}

bool TableFile::isOpen() const { return descriptor_ >= 0; }

// One ::read may deliver less than asked, so the loop goes on until the buffer is full: for 4096
// bytes, reads of 1000 and 3096 return 4096. TableFileReader relies on this, as it takes a short
// block for the last one.
size_t TableFile::Read(char* buffer, size_t size) {
  size_t count = 0;
  while (count < size && descriptor_ >= 0 && problem_.empty()) {
    const ssize_t read = ::read(descriptor_, buffer + count, size - count);
    if (read > 0) {
      count += static_cast<size_t>(read);
    } else if (read == 0) {
      break;
    } else if (errno != EINTR) {
      // Setting problem_ ends the loop, and the bytes already read are still returned. After EINTR
      // nothing is set, so the read is tried again.
      Fail(name_ + " cannot be read: " + std::strerror(errno));
    }
  }
  return count;
}

TableFolder::~TableFolder() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

TableFile TableFolder::Open(std::string_view fileName) const {
  TableFile file = Named(fileName);
  if (!file.problem_.empty()) return file;
  // Looked at before opening, so that opening a device or a FIFO (which may
  // block, or act on the device) never happens.
  struct stat status;
  // With flags 0 symbolic links are followed: a link to a regular file is accepted, and a broken
  // one gives ENOENT and counts as missing.
  if (::fstatat(descriptor_, file.name_.c_str(), &status, 0) != 0) {
    file.Fail(OpenProblem(file.name_, errno), errno == ENOENT);
    return file;
  }
  if (!S_ISREG(status.st_mode)) {
    file.Fail(NotRegularProblem(file.name_, KindName(status.st_mode)));
    return file;
  }
  file.descriptor_ =
      ::openat(descriptor_, file.name_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // The name can vanish after fstatat found it, so ENOENT is reported as missing here as well.
  if (file.descriptor_ < 0) {
    file.Fail(OpenProblem(file.name_, errno), errno == ENOENT);
    return file;
  }
  // The name may have been given to something else between the two looks:
  // what counts is what was opened.
  const bool examined = ::fstat(file.descriptor_, &status) == 0;
  if (!examined || !S_ISREG(status.st_mode)) {
    // The text is built before the descriptor is closed, since close may change the errno that
    // fstat left.
    file.Fail(examined ? NotRegularProblem(file.name_, KindName(status.st_mode))
                       : OpenProblem(file.name_, errno));
    ::close(std::exchange(file.descriptor_, -1));
    return file;
  }
  // A regular file never blocks; clearing the flag keeps reads from ever
  // returning EAGAIN.
  const int flags = ::fcntl(file.descriptor_, F_GETFL);
  if (flags >= 0) ::fcntl(file.descriptor_, F_SETFL, flags & ~O_NONBLOCK);
  // Taken from the fstat of the opened descriptor, so it belongs to the file that Read will
  // deliver, even if the name has since changed hands.
  file.size_ = static_cast<uint64_t>(status.st_size);
  return file;
}

#endif

}  // namespace hrg
