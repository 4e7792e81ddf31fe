#include "amstream/movie_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "amstream/amstream.h"
#include "amstream/avi_header.h"
#include "amstream/refusal_note.h"
#include "fault/fault.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace platform::amstream {
namespace {

constexpr int kIoBufferBytes = 64 * 1024;
// Opening reads the headers and the index, which are small next to the frames (and capped:
// avi_header.h); the index libavformat builds from them grows with what it reads.
constexpr std::int64_t kOpenBudgetBytes = 32ll << 20;

constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002);
constexpr HRESULT kPathNotFound = static_cast<HRESULT>(0x80070003);
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005);

// libavformat opens further files through this hook (playlists, references to other
// parts); a movie gets none.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

HRESULT FromErrno(int error) {
    switch (error) {
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return kPathNotFound;
        case EACCES:
        case EPERM:
            return kAccessDenied;
        default:
            return E_FAIL;
    }
}

}  // namespace

MovieFile::~MovieFile() {
    if (format_) {
        avformat_close_input(&format_);
    }
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

HRESULT MovieFile::Open(const std::string& path, std::unique_ptr<MovieFile>& out) {
    static std::once_flag quiet;
    // The player has no console to report to; a broken movie shows up as a result code.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    // Looked at before it is opened: opening a device or a FIFO can have effects of its own.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return FromErrno(errno);
    }
    if (!S_ISREG(st.st_mode) || st.st_size <= 0) {
        return VFW_E_INVALID_FILE_FORMAT;
    }
    if (const auto planned = fault::Take("movie.open")) {
        return static_cast<HRESULT>(*planned);
    }
    std::unique_ptr<MovieFile> file(new (std::nothrow) MovieFile);
    if (!file) {
        return E_OUTOFMEMORY;
    }
    // Non-blocking and never a controlling terminal, in case the path was swapped for
    // something else since it was looked at; the open file is checked again.
    file->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file->fd_ < 0) {
        return FromErrno(errno);
    }
    if (::fstat(file->fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        return VFW_E_INVALID_FILE_FORMAT;
    }
    file->size_ = st.st_size;
    std::uint8_t riff[8];
    if (::pread(file->fd_, riff, sizeof riff, 0) == static_cast<ssize_t>(sizeof riff) &&
        std::memcmp(riff, "RIFF", 4) == 0) {
        const std::int64_t declared = std::int64_t{riff[4]} | std::int64_t{riff[5]} << 8 |
                                      std::int64_t{riff[6]} << 16 | std::int64_t{riff[7]} << 24;
        // One byte of slack: some writers leave out the pad byte after an odd last chunk.
        file->truncated_ = declared + 8 > file->size_ + 1;
    }
    if (!AviHeaderWithinBudget(file->fd_, file->size_)) {
        NoteRefused("its header chunks are larger than the player takes");
        return VFW_E_INVALID_FILE_FORMAT;
    }
    file->budget_ = kOpenBudgetBytes;

    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (!buffer) {
        return E_OUTOFMEMORY;
    }
    file->io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, file.get(), &MovieFile::Read, nullptr,
                                   &MovieFile::Seek);
    if (!file->io_) {
        av_free(buffer);
        return E_OUTOFMEMORY;
    }
    AVFormatContext* format = avformat_alloc_context();
    if (!format) {
        return E_OUTOFMEMORY;
    }
    format->pb = file->io_;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = &RefuseNestedOpen;
    format->format_whitelist = av_strdup("avi");
    if (!format->format_whitelist) {
        avformat_free_context(format);
        return E_OUTOFMEMORY;
    }
    // On failure avformat_open_input frees the context (but not our I/O).
    if (avformat_open_input(&format, nullptr, av_find_input_format("avi"), nullptr) < 0) {
        return VFW_E_INVALID_FILE_FORMAT;
    }
    file->format_ = format;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->extradata_size > static_cast<int>(kMaxHeaderChunkBytes)) {
            NoteRefused("a stream's codec data is larger than the player takes");
            return VFW_E_INVALID_FILE_FORMAT;
        }
    }
    out = std::move(file);
    return S_OK;
}

int MovieFile::ReadPacket(AVPacket* packet) {
    return av_read_frame(format_, packet);
}

int MovieFile::Read(void* opaque, std::uint8_t* buffer, int size) {
    fault::Pass("ReadMovieFile");  // where tests make the file system stop answering
    auto* self = static_cast<MovieFile*>(opaque);
    if (self->budget_ <= 0) {
        return AVERROR(EIO);
    }
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(size, self->budget_));
    ssize_t got;
    do {
        got = ::pread(self->fd_, buffer, wanted, self->position_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return AVERROR(errno);
    }
    if (got == 0) {
        return AVERROR_EOF;
    }
    self->position_ += got;
    self->budget_ -= got;
    return static_cast<int>(got);
}

std::int64_t MovieFile::Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<MovieFile*>(opaque);
    if (whence & AVSEEK_SIZE) {
        return self->size_;
    }
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = self->position_;
            break;
        case SEEK_END:
            base = self->size_;
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (offset > INT64_MAX - base || base + offset < 0) {
        return AVERROR(EINVAL);
    }
    self->position_ = base + offset;
    return self->position_;
}

}  // namespace platform::amstream
