// Builders of the fax book list lines (every field followed by "/*/").
#pragma once
#include <array>
#include <string>

namespace lst::test {

// A contact line: 35 fields, integers "0" unless set.
struct ContactLine {
  std::array<std::string, 35> f;
  ContactLine(const std::string& first, const std::string& last, int member) {
    for (int i = 17; i < 30; ++i) f[i] = "0";
    f[1] = first;
    f[2] = last;
    f[5] = "0312345678";
    f[33] = std::to_string(member);
    f[34] = "1";
  }
  ContactLine& Set(int field, const std::string& v) {  // field numbered from 1
    f[field - 1] = v;
    return *this;
  }
  std::string Text() const {
    std::string s;
    for (const auto& v : f) s += v + "/*/";
    return s + "\n";
  }
};

// A group line: one membership of member (kind 1 fax, 2 e-mail) in group.
inline std::string GroupLine(int member, int kind, int group, const std::string& name,
                             const std::string& reading = "") {
  return "0/*/" + name + "/*/0/*/mail/*/fax/*/" + std::to_string(member) + "/*/" +
         std::to_string(kind) + "/*/" + std::to_string(group) + "/*/" + reading + "/*/\n";
}

}  // namespace lst::test
