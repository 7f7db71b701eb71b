/*
 * Loads the parameters both simulations start from and stops a run whose family would overrun the
 * fixed tables, so the check must come between the read and the building of the dominance matrix.
 */
#include "relatives/family_design.h"

#include <string>

#include "common/free_format_reader.h"
#include "common/run_endings.h"

namespace relatives {

NestedDesignInput read_nested_design_input(common::TextFile& file) {
    NestedDesignInput input;
    // The order of these calls is the input's layout; swapping two would exchange their values
    // unnoticed.
    common::read_values(file, {input.mean});
    common::read_values(file, {input.additive_variance});
    common::read_values(file, {input.dominance_variance});
    common::read_values(file, {input.common_environment_variance});
    common::read_values(file, {input.special_environment_variance});
    common::read_values(file, {input.sires});
    common::read_values(file, {input.dams_per_sire});
    common::read_values(file, {input.offspring_per_dam});
    common::close_file(file);
    return input;
}

void refuse_family_above_capacity(std::string_view program, std::int32_t offspring_per_dam,
                                  std::int32_t offspring_capacity) {
    // A family that just fits passes: at capacity 20, N3 = 20 fills all 22 table rows and 21 is
    // refused.
    if (offspring_per_dam <= offspring_capacity) return;
    const std::string reason = "more than " + std::to_string(offspring_capacity) +
                               " offspring per dam (N3 = " + std::to_string(offspring_per_dam) +
                               ")";
    common::stop_on_refused_input(program, reason);
}

}  // namespace relatives
