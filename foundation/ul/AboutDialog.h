#pragma once

#include "foundation/ul/Dialog.h"

#include <cstdint>
#include <string>

namespace UL {

// The about box: caption, description, version and legal notice from the
// program's version texts, and its icon. Holding Ctrl while it opens adds the
// product version's four numbers to the version line.
class CAboutDialog : public CDialogA {
public:
    // An icon id of -1 shows the application's own icon.
    CAboutDialog(std::int32_t templateId, std::int32_t iconId, std::int32_t iconControlId,
                 std::int32_t descriptionControlId, std::int32_t versionControlId,
                 std::int32_t legalNoticeControlId);

protected:
    bool OnInitDialog() override;

private:
    std::int32_t m_iconId;
    std::int32_t m_iconControlId;
    std::int32_t m_descriptionControlId;
    std::int32_t m_versionControlId;
    std::int32_t m_legalNoticeControlId;
};

// The same, icon id first.
class CAboutDialogA : public CAboutDialog {
public:
    CAboutDialogA(std::int32_t iconId, std::int32_t templateId, std::int32_t iconControlId,
                  std::int32_t descriptionControlId, std::int32_t versionControlId,
                  std::int32_t legalNoticeControlId)
        : CAboutDialog(templateId, iconId, iconControlId, descriptionControlId, versionControlId,
                       legalNoticeControlId) {}
};

// "Version " + file version, and with the product numbers " (abcd)": the
// product version's four numbers ("1, 0, 2, 0") written without separators,
// missing ones as 0.
std::string MakeAboutVersionText(const std::string& fileVersion, const std::string& productVersion,
                                 bool withProductNumbers);

// Icons by resource id: the program registers each icon's image file at start.
void RegisterIconResource(std::int32_t id, const std::string& imagePath);

}  // namespace UL
