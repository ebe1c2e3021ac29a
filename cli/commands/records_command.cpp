#include "cli/commands/records_command.h"

#include "cli/commands/records_report.h"

namespace mobrelva_cli {

RecordsCommand::RecordsCommand()
    : Command("records", "records",
              "Print what a loader sees: the image-information block, the module record, the function table and the "
              "texts of the version record (copied with qxvercn1).") {}

CommandReport RecordsCommand::run(const RunContext& context) { return {records_text(context.module), exit_designed}; }

}  // namespace mobrelva_cli
