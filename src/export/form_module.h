#pragma once
// A form described as a list of entries and built at run time: headings,
// caption lines, text areas, text fields and check boxes. The one list of the
// process is FormModule::FormData; controls find their entry by position.
#include <cstdint>
#include <string>
#include <vector>

namespace sorvex::autoexport {

struct FormInfo {
  std::string sFormType;           // "HEAD", "LABEL", "TA", "TF" or "CB" (any case)
  std::int64_t iFormIndex = 0;     // position of its control among those of its kind
  std::string sFormLabel;          // heading, caption line or check-box caption
  std::string sFormWaarde;         // the value as loaded
  std::string sTag;                // key under which the value is remembered
  std::string sFormWaardeUpdated;  // the value as edited
  bool bChanged = false;           // set by the first edit, never cleared

  // The edited value once there was an edit, else the loaded value.
  const std::string& Current() const { return bChanged ? sFormWaardeUpdated : sFormWaarde; }
};

}  // namespace sorvex::autoexport

namespace FormModule {

// Entries in display order; replaced only while no form built from it can
// be edited.
inline std::vector<sorvex::autoexport::FormInfo> FormData;
// Width in pixels the scrollable host gives the built form.
inline std::int64_t iFormwidth = 0;

}  // namespace FormModule
