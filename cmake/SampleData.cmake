# Packs the plain sample tables of data/sample/ into <build>/data/sample/*.csv.enc
# with `hrg pack` after the tool is built. The tool finds them as data/sample/
# beside its own executable (its default --refdata in the build tree), so the
# executable stays in the top of the build directory.
set(HRG_SAMPLE_TABLES ValidationLists Lists RuleDefs TriggerAndRulesToHrg Combination Code)
set(HRG_SAMPLE_SOURCE_DIR ${CMAKE_SOURCE_DIR}/data/sample)
set(HRG_SAMPLE_PACKED_DIR ${CMAKE_BINARY_DIR}/data/sample)

set(sample_inputs "")
set(sample_outputs "")
foreach(table ${HRG_SAMPLE_TABLES})
  list(APPEND sample_inputs ${HRG_SAMPLE_SOURCE_DIR}/${table}.csv)
  list(APPEND sample_outputs ${HRG_SAMPLE_PACKED_DIR}/${table}.csv.enc)
endforeach()

add_custom_command(
  OUTPUT ${sample_outputs}
  # Always the default key, whatever HRG_TABLE_KEY the builder has set.
  COMMAND ${CMAKE_COMMAND} -E env --unset=HRG_TABLE_KEY
          ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:hrg_cli> pack ${HRG_SAMPLE_SOURCE_DIR} ${HRG_SAMPLE_PACKED_DIR}
  DEPENDS hrg_cli ${sample_inputs}
  COMMENT "Packing the sample reference data"
  VERBATIM)
add_custom_target(sample_data ALL DEPENDS ${sample_outputs})
set(HRG_SAMPLE_PACKED_FILES ${sample_outputs})

set_target_properties(hrg_cli PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
