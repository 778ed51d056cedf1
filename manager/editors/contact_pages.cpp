/*
 * Moves contact values between ContactRecord's fixed-size char fields and the editor pages'
 * strings, builds the display-name choices, and checks the pages' values when OK is pressed.
 * RecordToPages and PagesToRecord swap the two name fields by whether the ANSI code page is 932,
 * so name1005 and name1008 keep one on-screen meaning while the record fields they map to differ.
 * Display names are cut to kDisplayNameBytes without splitting a character. Each check function
 * returns its first failure as a string id, a focus code and a flag, or nothing when all tests
 * pass.
 */
#include "manager/editors/contact_pages.h"

#include <cstring>

#include "common/blank_text.h"
#include "manager/app.h"
#include "platform/codepage.h"

namespace lst::mngr {
namespace {

template <size_t N>
std::string Get(const char (&field)[N]) {
  // Reads at most N bytes, so a field filled to its last byte with no terminator still yields all
  // N.
  return std::string(field, strnlen(field, N));
}

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  // The whole field is zeroed first, so a shorter value leaves none of the old bytes behind.
  std::memset(field, 0, N);
  lst::cp::BoundedCopyN(field, N, text.data(), text.size());
}

bool Is932() { return lst::cp::AnsiCodePage() == 932; }

bool Blank(const std::string& text) { return lst::IsBlankField(text.c_str()); }

// Any byte outside the allowed set (the test runs byte by byte).
bool HasOtherBytes(const std::string& text, const char* allowed) {
  // strchr also finds the allowed set's terminator, so '\0' needs its own test. For example,
  // "03-1234#" passes the fax set, while "03 1234" fails on the space.
  for (char c : text)
    if (!std::strchr(allowed, c) || c == '\0') return true;
  return false;
}

}  // namespace

void RecordToPages(const ContactRecord& r, int bookType, ContactPages& pages) {
  pages.edit = true;
  PersonalValues& p = pages.personal;
  p.oneTouch = Get(r.OneTouchId);
  p.furigana = Get(r.Furigana);
  // Under 932 name1005 comes from LastName, otherwise from FirstName; PagesToRecord uses the
  // reverse mapping, so a round trip keeps each field in place.
  p.name1005 = Is932() ? Get(r.LastName) : Get(r.FirstName);
  p.name1008 = Is932() ? Get(r.FirstName) : Get(r.LastName);
  p.prefix = Get(r.Prefix);
  p.suffix = Get(r.Suffix);
  p.company = Get(r.CompanyName);
  p.department = Get(r.DepartmentName);
  p.displayName = Get(r.DisplayName);
  p.fax1 = Get(r.FirstFaxNumber);
  p.fax2 = Get(r.SecondFaxNumber);
  p.email = Get(r.EmailAddress);
  p.notes = Get(r.Notes);

  // For the MAPI, Outlook and results books, the sending page and security values are left as they
  // were.
  if (bookType != kPrivateBook && bookType != kDeviceBook && bookType != kImportBook) return;
  SendingValues& s = pages.sending;
  s.overseaCalls = r.OverseaCalls;
  s.errorCorrection = r.ErrorCorrectionMode;
  s.printReport = r.PrintTransmissionReport;
  s.attenuation = r.Attenuation;
  s.shortProtocol = r.ShortProtocol;
  s.lineMonitor = r.LineMonitor;
  s.transmissionType = r.TransmissionType;
  s.lineSelection = r.LineSelection;
  s.faxMode = r.FaxMode;
  s.resolution = r.Resolution;
  s.compression = r.Compression;
  s.pageWidth = r.PageWidth;
  s.password = Get(r.Password);
  s.sep = Get(r.Sep);
  s.useSubAddSID = r.UseSubAddSID;
  s.useDeviceSettings = r.UseDeviceSettings;
  // The device book always shows sub-address and sender ID and derives the use flag from either
  // being non-empty. Its device-settings flag is forced to 1, and only here are the security
  // fields filled.
  if (bookType == kDeviceBook) {
    s.subAddress = Get(r.SubAddress);
    s.senderId = Get(r.SenderIdentification);
    s.useSubAddSID = !s.subAddress.empty() || !s.senderId.empty();
    s.useDeviceSettings = 1;
    pages.security = {Get(r.SecurityField1), Get(r.SecurityPassword), Get(r.SecurityField3)};
  } else if (r.UseSubAddSID == 1) {
    s.subAddress = Get(r.SubAddress);
    s.senderId = Get(r.SenderIdentification);
  } else {
    s.subAddress.clear();
    s.senderId.clear();
  }
}

void PagesToRecord(const ContactPages& pages, ContactRecord& r) {
  const PersonalValues& p = pages.personal;
  Put(r.OneTouchId, p.oneTouch);
  Put(r.Furigana, p.furigana);
  Put(r.FirstName, Is932() ? p.name1008 : p.name1005);
  Put(r.LastName, Is932() ? p.name1005 : p.name1008);
  Put(r.Prefix, p.prefix);
  Put(r.Suffix, p.suffix);
  Put(r.CompanyName, p.company);
  Put(r.DepartmentName, p.department);
  Put(r.DisplayName, p.displayName);
  Put(r.FirstFaxNumber, p.fax1);
  Put(r.SecondFaxNumber, p.fax2);
  Put(r.EmailAddress, p.email);
  Put(r.Notes, p.notes);

  const SendingValues& s = pages.sending;
  r.OverseaCalls = s.overseaCalls;
  r.ErrorCorrectionMode = s.errorCorrection;
  r.PrintTransmissionReport = s.printReport;
  r.Attenuation = s.attenuation;
  r.ShortProtocol = s.shortProtocol;
  r.LineMonitor = s.lineMonitor;
  r.TransmissionType = s.transmissionType;
  r.LineSelection = s.lineSelection;
  r.FaxMode = s.faxMode;
  r.Resolution = s.resolution;
  r.Compression = s.compression;
  r.PageWidth = s.pageWidth;
  Put(r.Password, s.password);
  Put(r.Sep, s.sep);
  r.UseSubAddSID = s.useSubAddSID;
  r.UseDeviceSettings = s.useDeviceSettings;
  // When the option is off, the record's fields are zeroed, so values typed while it was off are
  // dropped.
  if (s.useSubAddSID == 1) {
    Put(r.SubAddress, s.subAddress);
    Put(r.SenderIdentification, s.senderId);
  } else {
    std::memset(r.SubAddress, 0, sizeof r.SubAddress);
    std::memset(r.SenderIdentification, 0, sizeof r.SenderIdentification);
  }
}

void ResetSendingOptions(SendingValues& values) { values = SendingValues{}; }

// ------------------------------------------------------------ display names

std::string TrimWhite(const std::string& text) {
  const char* white = " \t\r\n\v\f";
  size_t begin = text.find_first_not_of(white);
  // An all-white text gives ""; " Ann  Lee " gives "Ann  Lee", keeping the inner spaces.
  if (begin == std::string::npos) return std::string();
  return text.substr(begin, text.find_last_not_of(white) - begin + 1);
}

std::string CutDisplayName(const std::string& text) {
  // WholeCharPrefix gives a byte count of at most kDisplayNameBytes that does not end inside a
  // character.
  return text.substr(0, lst::cp::WholeCharPrefix(text.c_str(), text.size(), kDisplayNameBytes));
}

DisplayNameChoices BuildDisplayNameChoices(const NameParts& n, const std::string& current,
                                           bool familyFirst) {
  const std::string &P = n.prefix, &S = n.suffix, &F = n.name1005, &L = n.name1008;
  // B and C swap the two names, joined by a space or a comma. They are built only when the "other"
  // name (name1005 family-first, else name1008), a prefix or a suffix exists. For example, F
  // "Ann", L "Lee", not family-first gives A "Ann Lee", B "Lee Ann" and C "Lee,Ann".
  std::string A = TrimWhite(P + " " + F + " " + L), B, C;
  bool other = familyFirst ? !F.empty() : !L.empty();
  if (other || !P.empty() || !S.empty()) {
    B = TrimWhite(P + " " + L + " " + F);
    C = TrimWhite(P + " " + L + "," + F);
    // A lone comma means prefix and both names were empty.
    if (C == ",") C.clear();
  }
  auto full = [&S](const std::string& x) { return CutDisplayName(TrimWhite(x + " " + S)); };

  DisplayNameChoices out;
  if (!A.empty()) {
    out.items.push_back(full(A));
    out.selected = 0;
  }
  // Duplicates are compared before the suffix is added: B is kept only if it differs from A, and C
  // only if it differs from both.
  if (!B.empty() && (A.empty() || B != A)) out.items.push_back(full(B));
  if (!C.empty() && (B.empty() || C != B) && (A.empty() || C != A)) out.items.push_back(full(C));
  std::string trimS = TrimWhite(S);
  // With only a suffix, the trimmed suffix is the single item.
  if (A.empty() && B.empty() && C.empty() && !trimS.empty()) out.items.push_back(CutDisplayName(trimS));

  // Selecting item 0 puts it into the combo, and the current text is read back
  // from there: with a composed name the choice follows the names.
  std::string D = A.empty() ? TrimWhite(current) : out.items[0];
  if (D.empty()) return out;
  auto keepCustom = [&] {
    out.items.insert(out.items.begin(), CutDisplayName(D));
    out.selected = 0;
    out.custom = true;
  };
  // With no composed name, a suffix differing from the current text is selected; otherwise the
  // current text goes in as item 0, marked custom.
  if (A.empty() && B.empty() && C.empty()) {
    if (!trimS.empty() && trimS != D)
      out.selected = 0;
    else
      keepCustom();
    return out;
  }
  std::string A1 = A.empty() ? std::string() : full(A);
  std::string B1 = B.empty() ? std::string() : full(B);
  std::string C1 = C.empty() ? std::string() : full(C);
  if (!A1.empty() && D == A1) {
    out.selected = 0;
  } else if (!B1.empty() && D == B1) {
    out.selected = 1;
  } else if (C1.empty() || D != C1) {
    keepCustom();
  } else {
    // The item that holds C (it is item 1 when B equalled A and was left out).
    for (size_t i = 0; i < out.items.size(); ++i)
      if (out.items[i] == C1) out.selected = static_cast<int>(i);
  }
  return out;
}

std::string ComposedDisplayName(const NameParts& n, bool familyFirst, bool codePage932) {
  // The given-first order is used when familyFirst and code page 932 agree. For example,
  // familyFirst true without 932 gives prefix, name1008, name1005.
  bool givenFirstOrder = (familyFirst && codePage932) || (!familyFirst && !codePage932);
  std::string name = givenFirstOrder ? n.prefix + " " + n.name1005 + " " + n.name1008
                                     : n.prefix + " " + n.name1008 + " " + n.name1005;
  name = TrimWhite(name);
  // With no names the suffix stands alone; otherwise it follows after one space, and the final
  // trim removes that space when the suffix is empty.
  name = name.empty() ? n.suffix : name + " " + n.suffix;
  return CutDisplayName(TrimWhite(name));
}

std::string MemberDisplayName(const ContactRecord& r, bool furiganaShown) {
  std::string name, prefix = Get(r.Prefix), suffix = Get(r.Suffix);
  if (!prefix.empty()) name = prefix + " ";
  // With furigana shown, LastName comes first.
  name += furiganaShown ? Get(r.LastName) + " " + Get(r.FirstName)
                        : Get(r.FirstName) + " " + Get(r.LastName);
  if (!suffix.empty()) name += " " + suffix;
  return CutDisplayName(name);
}

// ------------------------------------------------------------ checks on OK

std::optional<CheckFailure> CheckPersonal(const PersonalCheck& in) {
  const char* faxChars = "0123456789+-*#,";
  // The focus codes swap with familyFirst so the focus lands on the control that shows that name.
  int code1005 = in.familyFirst ? kFocusName2 : kFocusName1;
  int code1008 = in.familyFirst ? kFocusName1 : kFocusName2;
  if (in.furiganaShown && lst::HasNonKatakanaChars(in.furigana.c_str()))
    return CheckFailure{468, kFocusFurigana, true};
  // The checks run in order and the first failure wins; both names empty gives 466 before any
  // blank test.
  if (in.firstShown && in.name1005.empty() && in.name1008.empty())
    return CheckFailure{466, kFocusName1, false};
  if (in.firstShown && Blank(in.name1005)) return CheckFailure{200, code1005, true};
  if (in.lastShown && Blank(in.name1008)) return CheckFailure{201, code1008, true};
  if (Blank(in.displayName)) return CheckFailure{312, kFocusDisplayName, true};
  if (Blank(in.company)) return CheckFailure{202, kFocusCompany, true};
  if (Blank(in.department)) return CheckFailure{203, kFocusDepartment, true};
  // An empty first fax is allowed only with an e-mail address, and this test comes before the fax
  // character tests.
  if (in.fax1.empty() && in.email.empty()) return CheckFailure{331, kFocusFax1, false};
  if (Blank(in.fax1)) return CheckFailure{204, kFocusFax1, true};
  if (HasOtherBytes(in.fax1, faxChars)) return CheckFailure{89, kFocusFax1, false};
  if (Blank(in.fax2)) return CheckFailure{205, kFocusFax2, true};
  if (HasOtherBytes(in.fax2, faxChars)) return CheckFailure{90, kFocusFax2, false};
  if (Blank(in.email)) return CheckFailure{206, kFocusEmail, true};
  return std::nullopt;
}

std::optional<CheckFailure> CheckSendingOptions(const SendingValues& in) {
  // With the sub-address option off, nothing on the sending page is checked, not even the
  // separator or the password.
  if (in.useSubAddSID != 1) return std::nullopt;
  const char* digits = "0123456789*#";
  if (Blank(in.subAddress)) return CheckFailure{198, kFocusSubAddress, true};
  // Sub-address and sender ID accept only digits, "*" and "#".
  if (HasOtherBytes(in.subAddress, digits)) return CheckFailure{96, kFocusSubAddress, false};
  if (Blank(in.senderId)) return CheckFailure{199, kFocusSenderId, true};
  if (HasOtherBytes(in.senderId, digits)) return CheckFailure{97, kFocusSenderId, false};
  if (Blank(in.sep)) return CheckFailure{207, kFocusSep, true};
  if (Blank(in.password)) return CheckFailure{208, kFocusPassword, true};
  return std::nullopt;
}

}  // namespace lst::mngr
