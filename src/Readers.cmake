# The pure readers and value types: everything that turns outside text (TV
# output, service replies, links) into values, with Qt Core only. Linked by
# the app, the tests and the fuzz targets.
set(QRL_SRC ${CMAKE_CURRENT_LIST_DIR})
add_library(quorrel_readers STATIC
  ${QRL_SRC}/core/TextUtil.cpp
  ${QRL_SRC}/core/KeyText.cpp
  ${QRL_SRC}/models/links/DeepLink.cpp
  ${QRL_SRC}/tvlink/DeviceList.cpp
  ${QRL_SRC}/tvlink/TvAddress.cpp
  ${QRL_SRC}/tvlink/FoundTvs.cpp
  ${QRL_SRC}/tvlink/AdbAnswers.cpp
  ${QRL_SRC}/tvlink/TvReadings.cpp
  ${QRL_SRC}/tvlink/PlainWords.cpp
  ${QRL_SRC}/features/TvOriginalsDocument.cpp
  ${QRL_SRC}/features/MusicFiles.cpp
  ${QRL_SRC}/quiz/StudyConfig.cpp
  ${QRL_SRC}/quiz/ConfigParser.cpp
  ${QRL_SRC}/agent/AgentReply.cpp
  ${QRL_SRC}/agent/LocalPlanner.cpp
  ${QRL_SRC}/agent/ActionSchema.cpp
  ${QRL_SRC}/agent/AiPlanner.cpp
  ${QRL_SRC}/update/UpdateReply.cpp
  ${QRL_SRC}/update/VersionCompare.cpp
  ${QRL_SRC}/update/UpdatePackage.cpp
)
target_include_directories(quorrel_readers PUBLIC ${QRL_SRC})
target_link_libraries(quorrel_readers PUBLIC Qt6::Core)
