// The group property sheet: one page with the group's name, reading, number and
// (for an existing group) its members.
#pragma once
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/propdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>

#include "common/controls/colored_list.h"
#include "manager/editors/editor_support.h"
#include "manager/editors/limited_edit.h"

namespace lst::mngr {

class CMNGRNewGroup;

class CMNGRGroup : public wxPanel {
 public:
  enum { IDD = 1004, kNameChars = 20 };
  CMNGRGroup(wxWindow* parent, CMNGRNewGroup* sheet);
  ~CMNGRGroup() override;

  // Handed over by the caller before the sheet runs (texts in the ANSI code page).
  bool editState = false;
  std::string groupFile, contactFile;
  int groupKey = 0;
  std::string numberText;  // 1091
  std::string name;        // 1093
  std::string furigana;    // 1126
  int memberCount = 0;
  bool furiganaShown = false, furiganaTitleShown = false;

  // False when the set-up stopped (after its box); the sheet stays open.
  bool OnInitDialog();
  // The check on OK; true when it passed and the texts were taken.
  bool CheckOnOk();

  wxStaticText *heading_, *furiganaLabel_, *numberLabel_, *nameLabel_, *countLabel_;
  CEditGroupName *furigana_, *name_;
  wxTextCtrl* number_;
  lst::controls::CColoredListCtrl* members_;

 private:
  bool ReadMembers(const EditorLang& lang);
  void Fail(unsigned message);
  CMNGRNewGroup* sheet_;
  std::unique_ptr<wxImageList> images_;
};

class CMNGRNewGroup : public EditorSheet {
 public:
  enum { kHelpNew = 1001, kHelpExisting = 1003 };
  // The title is language string 56 (new) or 54 (existing), as the caller chose.
  CMNGRNewGroup(wxWindow* parent, const wxString& title);

  CMNGRGroup* page() const { return page_; }
  bool OnOk() override;

 protected:
  bool InitPages(const EditorLang& lang) override;

 private:
  CMNGRGroup* page_;
};

// The 1x16 row images of the member list: 0 unused, 1 odd rows, 2 even rows.
wxImageList* MakeRowImages();

}  // namespace lst::mngr
