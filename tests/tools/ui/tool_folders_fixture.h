#pragma once
// Ground of the tool window tests: a settings store of their own, and the
// data folder and the folder of parked databases pointed at one fresh
// folder; both folders and the main type come back afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/module_state.h"
#include "support/settings_fixture.h"
#include "support/temp_dir.h"

namespace sorvex::test {

class ToolFoldersTest : public ::testing::Test {
 protected:
  ToolFoldersTest() : oldData_(DECLenFUNCTIES::fappDATA), oldSwap_(DeclaratiesADF::fSWAPfolder) {
    DECLenFUNCTIES::fappDATA = dir_.path();
    DeclaratiesADF::fSWAPfolder = dir_.path();
  }
  ~ToolFoldersTest() override {
    DECLenFUNCTIES::fappDATA = oldData_;
    DeclaratiesADF::fSWAPfolder = oldSwap_;
    DeclaratiesADF::sADFmainType = std::string("FIN");
  }
  std::filesystem::path data() const { return dir_ / "data.sqlite"; }

  SettingsFixture settings_;
  TempDir dir_;

 private:
  std::filesystem::path oldData_, oldSwap_;
};

}  // namespace sorvex::test
