#pragma once
// Numbers of the Dutch tax authority in free text: the 16-digit payment
// reference and the assessment number (nine digits, a tax letter, two or
// six digits), found, decoded and checked.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class BelastingdienstCHECKS {
 public:
  virtual ~BelastingdienstCHECKS() = default;

  std::string sBELDbetaalkenmerk;
  std::string sBELDbsn;
  std::string sBELDbelNR;
  std::string sBELDbelJaar;
  std::string sBELDperiodeType;
  std::string sBELDperiode;
  bool bBELDerror = false;
  std::string sBELDsoortBEL;
  std::string sBELDsoortBELnaam;
  std::string sBELDaanslagnummer;
  bool bFoundBetaalkenmerk = false;
  bool bFoundAanslagnummer = false;
  std::string sBELDvolgnr;
  std::string sBELDperiodeNaam;

  virtual void BELASTINGvanBetaalkenmerk();
  virtual void BELASTINGvanAanslagnummer();
  virtual void ZoekBelastingNummerInSTRING(const std::string& text);
  // The nine-digit numbers that pass the 11-test with digits 3 to 8 given;
  // returned to the caller, never logged (they may be citizen numbers).
  virtual std::vector<std::string> CalculateMissingDigits(const std::string& middle);
  virtual std::string CalculateBetaalkenmerk(const std::string& reference);
  virtual bool bCHECKbetaalkenmerkGELDIG();

  // The control digit 0 to 9 of a fiscal number, -1 when none exists.
  static std::int64_t CalculateControlDigit(const std::string& digits);

 private:
  void DecodePeriod(const std::string& code);
};

// The lines the "Belastingnummer details" command shows for a cell, joined by
// "|"; nothing when the text holds no assessment number.
std::optional<std::string> TaxNumberDetails(const std::string& cellText);
