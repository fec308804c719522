#pragma once
// The converter plug-in interface, shared by the plug-in host and every
// plug-in. Plug-ins are bound by export name at every use; every export is a
// plain C function whose caller removes the arguments from the stack.
#include <string>
#include <vector>

#define LS_PLUGIN_CALL __cdecl

// Conversion results of Convert.
enum : int {
    kConvertSucceeded = 0,
    kConvertIntermediate = -1,  // the message buffer names the next file
};

constexpr int kPluginNameSize = 52;
constexpr int kPluginVersionSize = 56;
constexpr int kConversionListSize = 256;
constexpr int kPluginMessageSize = 256;
constexpr int kPluginPathSize = 260;

// The extension list a plug-in hands to the host. The host destroys it with
// delete through the virtual destructor, so the memory goes back to the
// allocator of the module that made it; every member is virtual so that all
// the array's own code runs in that module too.
class StringArray {
public:
    StringArray() = default;
    StringArray(const StringArray&) = delete;
    StringArray& operator=(const StringArray&) = delete;
    virtual ~StringArray() = default;

    virtual int GetSize() const { return static_cast<int>(items_.size()); }
    virtual const char* GetAt(int index) const { return items_.at(static_cast<size_t>(index)).c_str(); }
    virtual void Add(const char* text) { items_.emplace_back(text); }

private:
    std::vector<std::string> items_;
};

extern "C" {
// A step other than -1 counts as one step forward; hosts do not read it.
typedef int(LS_PLUGIN_CALL* ProgressCallback)(int step, int total, const char* text);

typedef int(LS_PLUGIN_CALL* CanConvertFn)(const char* extension);
typedef char*(LS_PLUGIN_CALL* GetPluginNameFn)(char* buffer);
typedef char*(LS_PLUGIN_CALL* GetPluginVersionFn)(char* buffer);
typedef void(LS_PLUGIN_CALL* GetConversionListStrFn)(char* buffer);
typedef StringArray*(LS_PLUGIN_CALL* GetConversionListFn)(void);
typedef void(LS_PLUGIN_CALL* ConfigureFn)(void);
typedef int(LS_PLUGIN_CALL* ConvertFn)(const char* sourceFolder, const char* destinationFolder,
                                       const char* fileName, char* message, ProgressCallback progress);
}
