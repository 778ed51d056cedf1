// Edit fields that keep their text within a record field's limit while the user
// types, pastes or an input method inserts text: CEditEnhanced counts bytes of
// the ANSI code page, CEditGroupName characters (and never more than 64 bytes).
#pragma once
#include <wx/textctrl.h>

#include <cstdint>
#include <optional>

#include "manager/editors/limited_edit_rules.h"

namespace lst::mngr {

class CLimitedEdit : public wxTextCtrl {
 public:
  CLimitedEdit(wxWindow* parent, wxWindowID id, long style);

  // 1: typing and pasting are handled by the rules; anything else swallows them.
  void SetEditableInput(bool on) { editable_ = on ? 1 : 0; }
  bool editableInput() const { return editable_ == 1; }
  // The rule's limit.  The platform control gets no character limit of its own:
  // the rules are tighter, and a platform limit would refuse an input method's
  // text whole instead of keeping what fits.
  void SetLimit(size_t limit) { limit_ = limit; }
  size_t limit() const { return limit_; }

  // Inserts what fits of text in place of the selection (the paste rule);
  // Ctrl+Z takes the last such insertion back.
  void PasteLimited(const wxString& text);
  bool UndoLastPaste();
  // Would a typed character pass (code point, UTF-8 not needed by callers)?
  bool CharPasses(wxUniChar ch) const;

  // The text in the ANSI code page, as the record holds it: a multi-line field's
  // line breaks are CR LF there, LF in the window, and the limit counts two bytes
  // for each.
  std::string Ansi() const;
  // Shows such a text (any line break shows as one), raising no change event.
  void ChangeAnsi(const std::string& ansi);

 protected:
  virtual EditLimit Limit() const = 0;

 private:
  EditText Measure() const;
  std::string Stored(const wxString& text) const;
  wxString Shown(const std::string& ansi) const;
  void OnChar(wxKeyEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnPaste(wxClipboardTextEvent& event);
  void OnText(wxCommandEvent& event);

  uint8_t editable_ = 0;
  bool lines_;  // multi-line
  size_t limit_ = SIZE_MAX;
  wxString last_;  // the text as it stood before the latest change
  struct Undo {
    wxString text;
    long insertion;
  };
  std::optional<Undo> undo_;
};

class CEditEnhanced : public CLimitedEdit {
 public:
  CEditEnhanced(wxWindow* parent, wxWindowID id, long style = 0) : CLimitedEdit(parent, id, style) {}

 protected:
  EditLimit Limit() const override { return ByteLimit(limit()); }
};

class CEditGroupName : public CLimitedEdit {
 public:
  CEditGroupName(wxWindow* parent, wxWindowID id, long style = 0)
      : CLimitedEdit(parent, id, style) {}

 protected:
  EditLimit Limit() const override { return GroupNameLimit(limit()); }
};

// Text of the ANSI code page for a window, and back.
wxString FromAnsi(const std::string& ansi);
std::string ToAnsi(const wxString& text);

}  // namespace lst::mngr
