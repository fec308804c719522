#pragma once
// The configuration sheet of the e-book plug-in: six pages (Source, HTML,
// Images, Text, Options, About) over the settings. A page's controls are
// filled when the page is first shown and read back when it is left, so a
// page never shown gives back what it was loaded with.
#include <windows.h>

#include "ConfigSheetRules.h"
#include "ConversionSettings.h"
#include "ui/PropertySheet.h"

namespace tamarack {

// A page whose values are exchanged with its controls.
template <typename Values>
class CSettingsPage : public ui::PropertyPage {
public:
    using ui::PropertyPage::PropertyPage;
    void LoadFromSettings(const ConversionSettings& settings) { tamarack::LoadFromSettings(settings, values_); }
    void StoreToSettings(ConversionSettings& settings) const { tamarack::StoreToSettings(values_, settings); }

protected:
    bool OnInit() override {
        Exchange(true);
        AfterExchange();
        return true;
    }
    bool OnKillActive() override {
        Exchange(false);
        return true;
    }
    virtual void Exchange(bool intoControls) = 0;
    virtual void AfterExchange() {}

    // Helpers in place of data exchange.
    void ExchangeCheck(int id, std::int32_t& value, bool intoControls);
    void ExchangeText(int id, std::string& text, int maxChars, bool intoControls);
    void ExchangeRadio(std::initializer_list<int> group, std::int32_t& index, bool intoControls);
    // Checked or indeterminate, as the button state says.
    bool IsChecked(int id) const;
    void EnableFromCheck(int first, int second, int check);
    void SetUpSpin(int upDown, std::int32_t value, int edit, SpinRange range);
    // An arrow of the up-down steps the number in its edit.
    LRESULT StepSpinValue(int upDown, int edit, const NMUPDOWN& change, SpinRange range);

    Values values_;
};

class CPPSource final : public CSettingsPage<SourcePageValues> {
public:
    CPPSource();

protected:
    void Exchange(bool intoControls) override;
};

class CPPHTML final : public CSettingsPage<HtmlPageValues> {
public:
    CPPHTML();

protected:
    void Exchange(bool intoControls) override;
    void AfterExchange() override;
    bool OnNotify(int id, NMHDR* header, LRESULT& result) override;
};

class CPPImages final : public CSettingsPage<ImagesPageValues> {
public:
    CPPImages();

protected:
    void Exchange(bool intoControls) override;
    void AfterExchange() override;
    bool OnCommand(int id, int code, HWND control) override;

private:
    void EnableImageOptions(bool enable);
    void EnableWidthEdit(bool enable);
};

class CPPDocText final : public CSettingsPage<TextPageValues> {
public:
    CPPDocText();

protected:
    void Exchange(bool intoControls) override;
    void AfterExchange() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(int id, NMHDR* header, LRESULT& result) override;

private:
    void UpdateTabControls();
};

class CPPOptions final : public CSettingsPage<OptionsPageValues> {
public:
    CPPOptions();

protected:
    void Exchange(bool intoControls) override;
};

class CPPAbout final : public ui::PropertyPage {
public:
    CPPAbout();
};

class CPSConfigure final : public ui::PropertySheet {
public:
    CPSConfigure();
    void LoadFromSettings(const ConversionSettings& settings);
    void StoreToSettings(ConversionSettings& settings) const;

private:
    CPPSource source_;
    CPPHTML html_;
    CPPImages images_;
    CPPDocText text_;
    CPPOptions options_;
    CPPAbout about_;
};

}  // namespace tamarack
