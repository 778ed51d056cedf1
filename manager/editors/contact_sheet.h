// The contact property sheet: the Personal page, the Sending options page and
// the Security page, by the book being shown.
#pragma once
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/odcombo.h>
#include <wx/panel.h>
#include <wx/propdlg.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>
#include <memory>

#include "manager/editors/contact_pages.h"
#include "manager/editors/editor_support.h"
#include "manager/editors/limited_edit.h"

namespace lst::mngr {

class CMNGRNewContact;

// A page of a sheet: set up when it is first shown.
class SheetPage : public wxPanel {
 public:
  SheetPage(wxWindow* parent, int id, CMNGRNewContact* sheet);
  bool initialised() const { return initialised_; }
  // Sets the page up; false when the sheet is to end.
  bool EnsureInitialised();
  // The page becomes the current one: a pending focus code is served.
  void OnSetActive();
  // Serves the pending focus code (posted by OnSetActive).
  virtual void Refocus() = 0;

  int pendingFocus = 0;
  bool clearFlag = false;

 protected:
  virtual bool OnInitDialog() = 0;
  // A failed check: its box, and the focus code and clear flag kept for Refocus.
  std::optional<CheckFailure> Report(std::optional<CheckFailure> failure);
  CMNGRNewContact* sheet_;

 private:
  bool initialised_ = false;
};

class CMNGRPersonal : public SheetPage {
 public:
  enum { IDD = 106 };
  CMNGRPersonal(wxWindow* parent, CMNGRNewContact* sheet);

  // The values the page shows (set before it is first shown) and, once shown,
  // takes from its controls.
  PersonalValues values;
  bool editState = false;

  // The check on OK for the values in the controls; applies the failure.
  std::optional<CheckFailure> CheckOnOk();
  // The controls' values into values (after every check passed).
  void TakeValues();
  void Refocus() override;
  DisplayNameChoices RebuildDisplayNames();

  bool furiganaShown = false, prefixShown = true, firstShown = true, lastShown = true,
       suffixShown = true, familyFirst = false, singleName = false;

  wxOwnerDrawnComboBox* oneTouch_;  // 1200 items: drawn by wx, fast to fill
  CEditEnhanced *furigana_, *name1005_, *name1008_, *company_, *department_, *email_, *notes_;
  wxChoice *prefix_, *suffix_;
  wxComboBox* display_;
  wxTextCtrl *fax1_, *fax2_;
  wxStaticText *oneTouchLabel_, *furiganaLabel_, *prefixLabel_, *name1005Label_, *name1008Label_,
      *suffixLabel_, *displayLabel_, *companyLabel_, *departmentLabel_, *fax1Label_, *fax2Label_,
      *emailLabel_, *notesLabel_;

 protected:
  bool OnInitDialog() override;

 private:
  bool ConfigPath(const EditorLang& lang, int book);
  bool CodePagePath(const class EditorLang& lang, int book);
  bool FillAffixList(const EditorLang& lang, wxChoice* list, unsigned id, const std::string& own,
                     int book);
  NameParts PartsFromControls() const;
  void SelectAffix(wxChoice* list, const std::string& text);
  void OnName1005Changed();
  void OnName1008Changed();
  void OnAffixChanged();
  void CutField(CEditEnhanced* edit, int size);
  bool applying_ = false;
};

class CMNGRSendingOptions : public SheetPage {
 public:
  enum { IDD = 107 };
  CMNGRSendingOptions(wxWindow* parent, CMNGRNewContact* sheet);

  SendingValues values;
  bool editState = false;

  std::optional<CheckFailure> CheckOnOk();
  void TakeValues();
  void Refocus() override;
  void OnSubAddressClicked();

  wxCheckBox *useDevice_, *useSubAddress_;
  wxTextCtrl *subAddress_, *senderId_, *sep_, *password_;
  wxCheckBox *oversea_, *attenuation_, *ecm_, *shortProtocol_, *printReport_, *lineMonitor_;
  wxRadioButton *line1_, *line2_, *memory_, *direct_, *g3_, *ifax_, *coverOff_, *coverOn_;
  wxChoice *resolution_, *compression_, *pageWidth_;
  std::map<int, wxWindow*> labels_;  // id -> static text or box

 protected:
  bool OnInitDialog() override;

 private:
  void ToControls();
  void FromControls();
};

class CMNGRSecurity : public SheetPage {
 public:
  enum { IDD = 1001 };
  CMNGRSecurity(wxWindow* parent, CMNGRNewContact* sheet);
  SecurityValues values;
  void Refocus() override {}
  wxTextCtrl *field1_, *password_, *field3_;
  wxStaticText *label1_, *passwordLabel_, *label3_;

 protected:
  bool OnInitDialog() override;
};

class CMNGRNewContact : public EditorSheet {
 public:
  enum { kHelpNew = 1000, kHelpExisting = 1002 };
  // Builds the pages by the application object's book type; the title is the
  // text to show (language string 53 or 54).
  CMNGRNewContact(wxWindow* parent, const wxString& title);

  // The pages' values (set before the sheet runs).
  void SetValues(const ContactPages& pages);
  // The values after OK.
  ContactPages Values() const;
  // OK: the shown pages' checks in order; true when the sheet ends with OK.
  bool OnOk() override;

  CMNGRPersonal* personal() const { return personal_; }
  CMNGRSendingOptions* sendingOptions() const { return sending_; }
  CMNGRSecurity* security() const { return security_; }
  bool HasPage(wxWindow* page) const;
  void SelectPage(wxWindow* page);

 protected:
  bool InitPages(const EditorLang& lang) override;

 private:
  void OnPageChanged();
  bool editFlag_;
  CMNGRPersonal* personal_;
  CMNGRSendingOptions* sending_;
  CMNGRSecurity* security_;
};

}  // namespace lst::mngr
