#include "manager/editors/limited_edit.h"

#include <wx/clipbrd.h>

#include "platform/codepage.h"

namespace lst::mngr {

wxString FromAnsi(const std::string& ansi) { return wxString::FromUTF8(lst::cp::AnsiToUtf8(ansi)); }
std::string ToAnsi(const wxString& text) { return lst::cp::Utf8ToAnsi(std::string(text.utf8_str())); }

CLimitedEdit::CLimitedEdit(wxWindow* parent, wxWindowID id, long style)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style),
      lines_((style & wxTE_MULTILINE) != 0) {
  Bind(wxEVT_CHAR, &CLimitedEdit::OnChar, this);
  Bind(wxEVT_KEY_DOWN, &CLimitedEdit::OnKeyDown, this);
  Bind(wxEVT_TEXT_PASTE, &CLimitedEdit::OnPaste, this);
  Bind(wxEVT_TEXT, &CLimitedEdit::OnText, this);
}

std::string CLimitedEdit::Stored(const wxString& text) const {
  return lines_ ? CrLfLineBreaks(ToAnsi(text)) : ToAnsi(text);
}

wxString CLimitedEdit::Shown(const std::string& ansi) const {
  return FromAnsi(lines_ ? LfLineBreaks(ansi) : ansi);
}

std::string CLimitedEdit::Ansi() const { return Stored(GetValue()); }

void CLimitedEdit::ChangeAnsi(const std::string& ansi) {
  ChangeValue(Shown(ansi));
  last_ = GetValue();
}

EditText CLimitedEdit::Measure() const {
  long from = 0, to = 0;
  GetSelection(&from, &to);
  wxString value = GetValue();
  return MeasureEdit(Stored(value), Stored(value.Mid(from, to - from)));
}

bool CLimitedEdit::CharPasses(wxUniChar ch) const {
  if (editable_ != 1) return false;
  if (lines_ && (ch == '\r' || ch == '\n')) return TypedCharPasses(Measure(), 2, Limit());
  if (IsControlChar(ch.GetValue())) return true;
  return TypedCharPasses(Measure(), AnsiOfChar(std::string(wxString(ch).utf8_str())).size(),
                         Limit());
}

void CLimitedEdit::OnChar(wxKeyEvent& event) {
  wxChar ch = event.GetUnicodeKey();
  if (ch == WXK_NONE) {  // arrows, function keys: not characters
    event.Skip();
    return;
  }
  last_ = GetValue();
  if (CharPasses(ch)) event.Skip();
}

void CLimitedEdit::OnKeyDown(wxKeyEvent& event) {
  last_ = GetValue();
  if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'Z' && UndoLastPaste()) return;
  event.Skip();
}

void CLimitedEdit::OnPaste(wxClipboardTextEvent&) {
  if (editable_ != 1) return;
  wxString text;
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
      text = data.GetText();
    wxTheClipboard->Close();
  }
  PasteLimited(text);
}

void CLimitedEdit::PasteLimited(const wxString& text) {
  if (editable_ != 1) return;
  std::string ansi = Stored(text);  // a character the code page lacks is a "?"
  size_t keep = PastedPrefix(ansi, Measure(), Limit());
  if (keep == 0) return;
  long from = 0, to = 0;
  GetSelection(&from, &to);
  undo_ = Undo{GetValue(), GetInsertionPoint()};
  wxString kept = Shown(ansi.substr(0, keep));
  last_ = GetValue();
  Replace(from, to, kept);
  SetInsertionPoint(from + static_cast<long>(kept.length()));
}

bool CLimitedEdit::UndoLastPaste() {
  if (!undo_) return false;
  Undo undo = *undo_;
  undo_.reset();
  ChangeValue(undo.text);
  SetInsertionPoint(undo.insertion);
  last_ = undo.text;
  return true;
}

// Text that arrived without a character or paste event (input methods, drops):
// what was inserted is cut as a paste would be, and a character the ANSI code
// page lacks becomes a "?".
void CLimitedEdit::OnText(wxCommandEvent& event) {
  wxString value = GetValue();
  bool ok = true;
  std::string ansi = lst::cp::Utf8ToAnsi(std::string(value.utf8_str()), &ok);
  if (lines_) ansi = CrLfLineBreaks(ansi);
  EditLimit limit = Limit();
  if (ok && ansi.size() <= limit.maxBytes &&
      (limit.maxChars == SIZE_MAX || AnsiCharCount(ansi) <= limit.maxChars)) {
    last_ = value;
    event.Skip();
    return;
  }
  size_t head = 0, tail = 0;
  size_t n = value.length(), m = last_.length();
  while (head < n && head < m && value[head] == last_[head]) ++head;
  while (tail < n - head && tail < m - head && value[n - 1 - tail] == last_[m - 1 - tail]) ++tail;
  wxString before = value.Left(head), after = value.Right(tail);
  wxString inserted = value.Mid(head, n - head - tail);
  std::string base = Stored(before + after);
  std::string add = Stored(inserted);
  wxString fixed;
  long caret = 0;
  if (base.size() <= limit.maxBytes &&
      (limit.maxChars == SIZE_MAX || AnsiCharCount(base) <= limit.maxChars)) {
    wxString kept = Shown(add.substr(0, PastedPrefix(add, MeasureEdit(base, ""), limit)));
    fixed = before + kept + after;
    caret = static_cast<long>(head + kept.length());
  } else {  // nothing to compare with: keep what fits from the start
    std::string all = Stored(value);
    fixed = Shown(all.substr(0, PastedPrefix(all, EditText{}, limit)));
    caret = static_cast<long>(fixed.length());
  }
  ChangeValue(fixed);
  SetInsertionPoint(caret);
  last_ = fixed;
  event.Skip();
}

}  // namespace lst::mngr
