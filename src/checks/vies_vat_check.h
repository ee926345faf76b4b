#pragma once
// One EU VAT number checked: cleaned, its form and country prefix checked
// locally, then asked of the EU VIES service (SOAP checkVat over HTTPS).
#include <chrono>
#include <string>

class VIESVATcheck {
 public:
  virtual ~VIESVATcheck() = default;

  bool bError = false;
  std::string sAdress;
  std::string sName;
  std::string sError;
  std::string sVATnumber;
  std::string sCountry;
  std::string sFalseCode;

  // Where the request goes and how long it may take; the address comes from
  // the setting "VIESservice" (https only).
  std::string serviceAddress;
  std::chrono::milliseconds connectTimeout{10000}, timeout{30000};
  std::string caFile;  // tests trust their own certificate

  virtual bool bValidateVATNumber();

  // The SOAP envelope of a request.
  static std::string Envelope(const std::string& country, const std::string& number);

 private:
  bool bCheckStartwithCountryCode() const;
  static bool bIsEUcountry(const std::string& prefix);
  static bool IsLetter(char ch);
};

inline constexpr const char* kVIESServiceSetting = "VIESservice";
inline constexpr const char* kDefaultVIESService =
    "https://ec.europa.eu/taxation_customs/vies/services/checkVatService";
// The configured service address, or the default while the setting is empty.
std::string VIESServiceAddress();
