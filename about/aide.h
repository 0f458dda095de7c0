#pragma once
// The about box: name, version, description and disclaimer, and the launcher of the
// system-information tool. Created at each showing and discarded when closed.
#include "platform/controls.h"
#include "platform/form.h"

#include <cstdint>

namespace ql {

class Program;
class Services;

class aide : public Form {
public:
    explicit aide(Program& program);
    ~aide() override;

    Program& app;
    Services& sys;

    PictureBox picIcon;
    Label Label1;
    Label lblVersion;
    Label lblDescription;
    Line Line1_1;  // grey rule
    Line Line1_0;  // white rule below it
    Label lblDisclaimer;
    CommandButton cmdOK;
    CommandButton cmdSysInfo;

    void Form_Load() override;
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void StartSysInfo();
    // Reads one registry value as text; true when it was read.
    bool GetKeyValue(uint32_t& KeyRoot, QString& KeyName, QString& SubKeyRef, QString& KeyVal);

private:
    void build();
};

} // namespace ql
