#include "export/zip_archive.h"

#include <zip.h>

#include "core/file_error_text.h"
#include "core/job_control.h"
#include "core/output_target.h"
#include "core/staged_file.h"

namespace sorvex::archive {

namespace fs = std::filesystem;

namespace {
// The fastest deflate: the entries that matter are journal tables of
// hundreds of megabytes, where the time counts more than a few percent of
// size.
constexpr zip_uint32_t kDeflateLevel = 1;

// libzip's texts are English: the system's cause in Dutch where there is
// one, otherwise libzip's number.
std::string cause(zip_error_t* e) {
  if (zip_error_system_type(e) == ZIP_ET_SYS && zip_error_code_system(e) != 0)
    return FileErrorText(zip_error_code_system(e));
  return "het zip-bestand kon niet worden gemaakt (zipfout " + std::to_string(zip_error_code_zip(e)) + ")";
}
}  // namespace

ZipWriter::ZipWriter(fs::path target) : target_(std::move(target)), staging_(StagingPathFor(target_)) {
  std::error_code ec;
  fs::remove(staging_, ec);
  int err = 0;
  z_ = zip_open(staging_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z_) {
    zip_error_t e;
    zip_error_init_with_code(&e, err);
    const int sys = zip_error_code_system(&e);
    const std::string msg = cause(&e);
    zip_error_fini(&e);
    throw Error(sys, staging_.string() + ": " + msg);
  }
}

ZipWriter::~ZipWriter() {
  if (z_) zip_discard(z_);
  std::error_code ec;
  fs::remove(staging_, ec);
}

void ZipWriter::fail(const std::string& what) {
  const int code = zip_error_code_system(zip_get_error(z_));
  throw Error(code, what + ": " + cause(zip_get_error(z_)));
}

void ZipWriter::setStorage(long long index, Storage storage, const std::string& name) {
  const zip_int32_t method = storage == Storage::Deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
  if (zip_set_file_compression(z_, static_cast<zip_uint64_t>(index), method, kDeflateLevel) != 0) fail(name);
}

void ZipWriter::AddText(const std::string& name, std::string_view bytes, Storage storage) {
  zip_source_t* src = zip_source_buffer(z_, bytes.data(), bytes.size(), 0);
  if (!src) fail(name);
  const zip_int64_t at = zip_file_add(z_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (at < 0) {
    zip_source_free(src);
    fail(name);
  }
  setStorage(at, storage, name);
}

void ZipWriter::AddFolder(const std::string& name) {
  if (zip_dir_add(z_, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) fail(name);
}

void ZipWriter::AddFile(const std::string& name, const fs::path& file, Storage storage) {
  zip_source_t* src = zip_source_file(z_, file.c_str(), 0, -1);
  if (!src) fail(file.string());
  const zip_int64_t at = zip_file_add(z_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (at < 0) {
    zip_source_free(src);
    fail(name);
  }
  setStorage(at, storage, name);
}

void ZipWriter::Commit() {
  // Sources are read and compressed here, which takes long for a big file:
  // a stop request is honoured until the file is put in place.
  zip_register_cancel_callback_with_state(
      z_, [](zip_t*, void*) { return job::StopRequested() ? 1 : 0; }, nullptr, nullptr);
  // A file that has gone or a full disk fails now.
  if (zip_close(z_) != 0) {
    if (zip_error_code_zip(zip_get_error(z_)) == ZIP_ER_CANCELLED || job::StopRequested()) {
      // The destructor drops the half file.
      throw job::Stopped();
    }
    fail(target_.string());
  }
  z_ = nullptr;
  if (job::StopRequested()) throw job::Stopped();
  // The target may have changed while the archive was built.
  if (const std::string problem = OutputTargetProblem(target_); !problem.empty()) throw Error(0, problem);
  std::error_code ec;
  fs::rename(staging_, target_, ec);
  if (ec) throw Error(ec.value(), target_.string() + ": " + FileErrorText(ec));
  RemoveStaleStagingFiles(target_);
}

}  // namespace sorvex::archive
