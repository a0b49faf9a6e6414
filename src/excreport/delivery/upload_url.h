// SplitUploadUrl: the parts of a web upload address; pure.
#pragma once

#include <cstdint>
#include <string>

namespace kestrova {

struct TUploadUrlParts {
  std::string scheme, user, password, host, path;
  std::int32_t port = 0;  // 0 when the address names none
};

// Splits an address such as "http://user:secret@host:8080/dir/upload". The scheme is the text
// before "://"; in the part up to the first "/", the text before the last "@" is the login
// (user, and after its first ":" the password), and ":digits" after the host is the port. A
// port may also stand at the very end (":" and digits before the final "/", as in
// "http://host/dir/upload:8080/"). Scheme and host are split off only when every character
// before their separator is a letter, a digit, "-" or "." (else they stay empty and the text is
// kept); the rest without its final "/" is the path. False only when port digits do not fit a
// 32-bit number; parts stays as it was then.
bool SplitUploadUrl(const std::string& address, TUploadUrlParts& parts);

}  // namespace kestrova
