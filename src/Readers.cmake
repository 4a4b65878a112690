# The pure readers and value types: everything that turns outside text (TV
# output, service replies, links) into values, with Qt Core only. Linked by
# the app, the tests and the fuzz targets.
set(QRL_SRC ${CMAKE_CURRENT_LIST_DIR})

# The pinyin readings of Han characters, from the Unicode Han database that
# Debian's unicode-data ships.
add_executable(quorrel-make-pinyin-table ${QRL_SRC}/../tools/pinyin/MakePinyinTable.cpp)
find_file(QRL_UNIHAN_READINGS Unihan_Readings.txt.bz2 PATHS /usr/share/unicode NO_DEFAULT_PATH REQUIRED)
find_program(QRL_BZCAT bzcat REQUIRED)
set(QRL_PINYIN_TABLE ${CMAKE_BINARY_DIR}/generated/PinyinTable.inc)
add_custom_command(
  OUTPUT ${QRL_PINYIN_TABLE}
  COMMAND sh -c "\"$1\" \"$2\" | \"$3\" > \"$4.part\" && mv \"$4.part\" \"$4\""
          make-pinyin-table ${QRL_BZCAT} ${QRL_UNIHAN_READINGS} $<TARGET_FILE:quorrel-make-pinyin-table> ${QRL_PINYIN_TABLE}
  DEPENDS quorrel-make-pinyin-table ${QRL_UNIHAN_READINGS}
  COMMENT "Pinyin table from the Unicode Han database"
  VERBATIM)
# Traditional characters are read as Simplified through OpenCC (Debian's libopencc-dev;
# its data, t2s.json among it, comes with the library).
find_package(PkgConfig REQUIRED)
pkg_check_modules(OPENCC REQUIRED IMPORTED_TARGET GLOBAL opencc)
add_library(quorrel_readers STATIC
  ${QRL_SRC}/core/TextUtil.cpp
  ${QRL_SRC}/core/ServiceWords.cpp
  ${QRL_SRC}/core/KeyText.cpp
  ${QRL_SRC}/core/Pinyin.cpp
  ${QRL_PINYIN_TABLE}
  ${QRL_SRC}/models/links/DeepLink.cpp
  ${QRL_SRC}/tvlink/DeviceList.cpp
  ${QRL_SRC}/tvlink/TvAddress.cpp
  ${QRL_SRC}/tvlink/FoundTvs.cpp
  ${QRL_SRC}/tvlink/AdbAnswers.cpp
  ${QRL_SRC}/tvlink/PairingAnswers.cpp
  ${QRL_SRC}/tvlink/TvIdentity.cpp
  ${QRL_SRC}/tvlink/TvReadings.cpp
  ${QRL_SRC}/tvlink/PlainWords.cpp
  ${QRL_SRC}/features/TvCatalog.cpp
  ${QRL_SRC}/features/TvOriginalsDocument.cpp
  ${QRL_SRC}/features/MusicFiles.cpp
  ${QRL_SRC}/quiz/StudyConfig.cpp
  ${QRL_SRC}/quiz/ConfigParser.cpp
  ${QRL_SRC}/agent/AgentReply.cpp
  ${QRL_SRC}/agent/LocalPlanner.cpp
  ${QRL_SRC}/agent/SentenceReading.cpp
  ${QRL_SRC}/agent/SentenceTopics.cpp
  ${QRL_SRC}/agent/VerbReading.cpp
  ${QRL_SRC}/agent/SpokenNumbers.cpp
  ${QRL_SRC}/agent/EverydayWords.cpp
  ${QRL_SRC}/agent/SimplifiedText.cpp
  ${QRL_SRC}/agent/SentenceParts.cpp
  ${QRL_SRC}/agent/InputSlips.cpp
  ${QRL_SRC}/agent/PlannerWords.cpp
  ${QRL_SRC}/agent/ActionSchema.cpp
  ${QRL_SRC}/agent/AiPlanner.cpp
  ${QRL_SRC}/agent/PlannerData.cpp
  ${QRL_SRC}/update/UpdateReply.cpp
  ${QRL_SRC}/update/VersionCompare.cpp
  ${QRL_SRC}/update/UpdatePackage.cpp
)
target_include_directories(quorrel_readers PUBLIC ${QRL_SRC} PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(quorrel_readers PUBLIC Qt6::Core PRIVATE PkgConfig::OPENCC)
