// SplitUploadUrl: the parts of a web upload address; pure.
#pragma once

#include <cstdint>
#include <string>

namespace kestrova {

struct TUploadUrlParts {
  std::string scheme, user, password, host, path;
  std::int32_t port = 0;  // 0 when the address names none
};

// Splits an address such as "http://user:secret@host/dir/upload:8080": a port is taken only
// from the very end (":" and digits before the final "/"); then scheme (before "://"), user
// (before ":"), password (before "@") and host (before "/") are split off in that order, each
// only when every character before its separator is a letter, a digit, "-" or "." (else that
// part stays empty and the text is kept); the rest without its final "/" is the path.
// False only when the port digits do not fit a 32-bit number; parts stays as it was then.
bool SplitUploadUrl(const std::string& address, TUploadUrlParts& parts);

}  // namespace kestrova
