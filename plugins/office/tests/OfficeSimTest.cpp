// The stand-in refuses every call the plug-ins must not make, so that the
// plug-in tests' traces prove the calls were exactly right.
#include "OfficeTestFixture.h"
#include "plugins/office/automation/Automation.h"

namespace officetest {
namespace {

class OfficeSim : public OfficeTestFixture {};

// Calls IDispatch directly to send malformed calls. The one accepted Quit goes last, after the
// refusals have been traced.
TEST_F(OfficeSim, RefusesCallsOfTheWrongShape) {
    office::AutomationSession word("Word.Application");
    ASSERT_TRUE(word.Start());
    IDispatch* application = word.Application();

    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"Documents");
    EXPECT_EQ(application->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);

    auto invoke = [&](DISPID member, WORD flags, std::vector<VARIANT> arguments) {
        DISPPARAMS parameters{arguments.empty() ? nullptr : arguments.data(), nullptr,
                              static_cast<UINT>(arguments.size()), 0};
        VARIANT result;
        VariantInit(&result);
        HRESULT outcome = application->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, &result,
                                              nullptr, nullptr);
        VariantClear(&result);
        return outcome;
    };
    VARIANT no{}, omitted{}, boolean{}, byValue{};
    no.vt = VT_I2;
    // COM marks an omitted optional argument as VT_ERROR holding DISP_E_PARAMNOTFOUND; the trace
    // prints it as "-".
    omitted.vt = VT_ERROR;
    omitted.scode = DISP_E_PARAMNOTFOUND;
    boolean.vt = VT_BOOL;
    // The outer VARIANT keeps a pointer to inner, so inner is taken by reference and must outlive
    // the call.
    auto byReference = [](VARIANT& inner) {
        VARIANT outer{};
        outer.vt = VT_BYREF | VT_VARIANT;
        outer.pvarVal = &inner;
        return outer;
    };
    byValue = no;
    // Arguments go last first: Quit(SaveChanges, Format, Route).
    EXPECT_EQ(invoke(6, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke(999, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(invoke(1105, DISPATCH_METHOD, {byReference(omitted), byReference(no)}), DISP_E_BADPARAMCOUNT);
    // SaveChanges is the last element here but argument 1 in the trace. Its value matches the
    // accepted call's; only the missing reference makes it fail.
    EXPECT_EQ(invoke(1105, DISPATCH_METHOD, {byReference(omitted), byReference(omitted), byValue}), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(invoke(1105, DISPATCH_METHOD, {byReference(omitted), byReference(omitted), byReference(boolean)}),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(invoke(1105, DISPATCH_METHOD, {byReference(omitted), byReference(omitted), byReference(no)}), S_OK);

    // Each refusal names the first thing wrong. Flags 1 is DISPATCH_METHOD where Documents wants
    // 2, DISPATCH_PROPERTYGET; vt 2 is VT_I2 and vt 11 is VT_BOOL. The accepted call shows 0
    // because no was zero-initialised before its type was set.
    EXPECT_EQ(Trace(), (Lines{"create Word.Application", "REJECTED Application GetIDsOfNames Documents",
                              "REJECTED Application.Documents: flags 1, expected 2",
                              "REJECTED Application.999: unknown dispatch id",
                              "REJECTED Application.Quit: 2 arguments, expected 3",
                              "REJECTED Application.Quit: argument 1: vt 2, expected VT_BYREF|VT_VARIANT",
                              "REJECTED Application.Quit: argument 1: vt 11, expected VT_I2",
                              "Application.Quit(0, -, -)"}));
}

}  // namespace
}  // namespace officetest
