// Loads a plug-in module with the platform's loader and finds its five
// exports, as the host does with the modules of its plug-in folder.
#pragma once

#include <string>

#include "max.h"

class PluginModule {
public:
    PluginModule() = default;
    ~PluginModule();
    PluginModule(const PluginModule &) = delete;
    PluginModule &operator=(const PluginModule &) = delete;

    // Loads the module at path; false with a one-line reason in error().
    bool Load(const std::string &path);
    void Unload();
    const std::string &error() const { return error_; }

    LibDescriptionFn LibDescription = nullptr;
    LibNumberClassesFn LibNumberClasses = nullptr;
    LibClassDescFn LibClassDesc = nullptr;
    LibVersionFn LibVersion = nullptr;
    CanAutoDeferFn CanAutoDefer = nullptr;

private:
    void *handle_ = nullptr;
    std::string error_;
};

// The folder of the running executable, with its trailing separator.
std::string ExecutableFolder();
// Where the command-line host looks for Vantrel.dli: the setting
// VANTREL_MODULE when given, else beside the executable.
std::string DefaultModulePath();
