// The fax book list files: device texts through the engine's line writers, and
// list files (as the engine, the backup-file and box readers leave them) through
// the manager's list import into the store.
#include <unistd.h>

#include <cstring>

#include "faxbook/fax_files.h"
#include "fuzz/fuzz_util.h"
#include "manager/app.h"
#include "manager/import/device_lists.h"
#include "manager/import/import.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"

namespace fb = lst::faxbook;

namespace {

// Cuts the line into count fields and checks each text field against what the
// writer made of it.
void CheckLine(const std::string& line, size_t count,
               const std::vector<std::pair<size_t, std::string>>& texts) {
  FUZZ_CHECK(!line.empty() && line.back() == '\n');
  FUZZ_CHECK(line.find_first_of("\r\n") == line.size() - 1);
  std::string body = line.substr(0, line.size() - 1);
  std::vector<std::string> f(count);
  FUZZ_CHECK(lst::mngr::CutFields(body, count, f.data()));
  size_t consumed = 0;
  for (const auto& field : f) consumed += field.size() + 3;
  FUZZ_CHECK(consumed == body.size());  // nothing after the last separator
  for (const auto& [index, written] : texts) FUZZ_CHECK(f[index] == written);
}

struct Field {
  size_t index;
  std::string fb::ContactNode::*member;
  size_t limit;
};
constexpr Field kContactTexts[] = {
    {0, &fb::ContactNode::furigana, 64},     {1, &fb::ContactNode::firstName, 32},
    {2, &fb::ContactNode::lastName, 32},     {3, &fb::ContactNode::company, 64},
    {4, &fb::ContactNode::department, 64},   {5, &fb::ContactNode::fax1, 128},
    {6, &fb::ContactNode::fax2, 128},        {7, &fb::ContactNode::email, 192},
    {8, &fb::ContactNode::notes, 256},       {11, &fb::ContactNode::displayName, 100},
    {12, &fb::ContactNode::oneTouchId, 5},   {13, &fb::ContactNode::subAddress, 20},
    {14, &fb::ContactNode::senderId, 20},    {15, &fb::ContactNode::sep, 20},
    {16, &fb::ContactNode::password, 20},    {30, &fb::ContactNode::security1, 30},
    {31, &fb::ContactNode::securityPassword, 30}, {32, &fb::ContactNode::security3, 19},
};

std::string WrittenText(const std::string& text, size_t limit) {
  std::string t = fb::FieldText(text, limit);
  FUZZ_CHECK(t.size() <= limit);
  FUZZ_CHECK(t.find("/*/") == std::string::npos);
  FUZZ_CHECK(t.size() < 2 || t.compare(t.size() - 2, 2, "/*") != 0);
  // A cut never leaves part of a character (the input being whole characters).
  if (lst::fuzz::WholeCharacters(text)) FUZZ_CHECK(lst::fuzz::WholeCharacters(t));
  return t;
}

lst::mngr::ImportContext& Context() {
  static lst::mngr::ImportContext* ctx = [] {
    lst::fuzz::UseStagedInstall();
    lst::mngr::App().Construct();
    auto* c = new lst::mngr::ImportContext;
    c->lang = LoadLibrary(lst::JoinPath(lst::mngr::CommonFolder(), "lstres6.so").c_str());
    FUZZ_CHECK(c->lang != nullptr);
    c->caption = c->Text(574);
    c->profile = lst::UserProfileDir();
    return c;
  }();
  return *ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lst::mngr::ImportContext& ctx = Context();
  lst::fuzz::Input in(data, size);
  lst::fuzz::UseCodePageOf(in.Byte());
  const uint8_t flags = in.Byte();
  const bool singleName = flags & 1;

  // Device texts into lines.
  fb::ContactNode c;
  for (const Field& f : kContactTexts) c.*f.member = in.Text();
  c.groupLink = static_cast<int16_t>(in.Word());
  c.rowRead = 1;
  std::vector<std::pair<size_t, std::string>> texts;
  for (const Field& f : kContactTexts) {
    // A single-name line moves the last name into the first name's field.
    std::string text = c.*f.member;
    if (singleName && f.member == &fb::ContactNode::firstName) text = c.lastName;
    if (singleName && f.member == &fb::ContactNode::lastName) text.clear();
    texts.emplace_back(f.index, WrittenText(text, f.limit));
  }
  std::string contactLine = fb::ContactLine(c, singleName);
  CheckLine(contactLine, 35, texts);

  fb::GroupNode g;
  g.name = in.Text();
  g.c6 = in.Text();
  g.c7 = in.Text();
  g.reading = in.Text();
  g.c8 = static_cast<int16_t>(in.Word());
  std::string groupLine = fb::GroupLine(g);
  CheckLine(groupLine, 9,
            {{1, WrittenText(g.name, 64)}, {3, WrittenText(g.c6, 192)}, {4, WrittenText(g.c7, 128)},
             {8, WrittenText(g.reading, 64)}});

  // List files: the rest of the input is split between them, the lines just
  // written follow.
  std::string_view rest = in.Rest();
  size_t cut = rest.find('\x01');
  std::string groups(rest.substr(0, cut)), contacts;
  if (cut != std::string_view::npos) contacts = rest.substr(cut + 1);
  groups += groupLine;
  contacts += contactLine;
  lst::mngr::ListImportOptions o;
  o.variant = (flags & 2) ? lst::mngr::ListVariant::Ftp : lst::mngr::ListVariant::Device;
  o.convertOptions = flags & 4;
  o.skipNameTest = flags & 8;
  o.groupList = ctx.profile + "/" + fb::kGroupFileName;
  o.contactList = ctx.profile + "/" + fb::kContactFileName;
  o.contactFile = ctx.Text(150);
  o.groupFile = ctx.Text(151);
  lst::fuzz::WriteFile(o.groupList, groups.data(), groups.size());
  lst::fuzz::WriteFile(o.contactList, contacts.data(), contacts.size());
  std::string books = ctx.profile + ctx.Text(520);
  ::unlink((books + o.contactFile).c_str());
  ::unlink((books + o.groupFile).c_str());
  int rc = lst::mngr::ImportDeviceBookLists(ctx, o);
  FUZZ_CHECK(rc == 0 || rc == 1);
  FUZZ_CHECK(!lst::FileExists(o.groupList) && !lst::FileExists(o.contactList));
  return 0;
}
