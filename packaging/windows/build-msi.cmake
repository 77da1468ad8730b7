# Builds one installer from a .wxs, run in the folder that holds the
# program's files and the icon (wixl finds each file relative to it):
#   cmake -D WIXL=wixl -D MSIINFO=msiinfo -D MSIBUILD=msibuild -D WXS=skelmar-ide-user.wxs
#         -D VERSION=0.1.0 -D OUT=skelmar-ide-0.1.0-x64-user.msi -P build-msi.cmake
#
# A build at the same version replaces the installed one. Every build gets a
# new product code (Product Id="*"), and MajorUpgrade removes only older
# versions, so a rebuild at the same version would otherwise install beside
# the old one: two entries in the installed programs over one folder, and
# uninstalling either breaks the other. wixl has no AllowSameVersionUpgrades,
# so the upgrade row that MajorUpgrade writes gets "maximum inclusive" here.
foreach(var WIXL MSIINFO MSIBUILD WXS VERSION OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build-msi.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(
  COMMAND ${WIXL} -a x64 -D Version=${VERSION} -D BinDir=. -D IconFile=skelmar-ide.ico -o ${OUT} ${WXS}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "wixl failed on ${WXS}")
endif()

execute_process(COMMAND ${MSIINFO} export ${OUT} Upgrade OUTPUT_VARIABLE rows RESULT_VARIABLE failed)
# UpgradeCode, VersionMin (none), VersionMax (this version), Language (none),
# Attributes (1: migrate features), Remove (none), ActionProperty.
set(older "([{][0-9A-F-]+[}])\t\t${VERSION}\t\t1\t\tWIX_UPGRADE_DETECTED")
if(failed OR NOT rows MATCHES "${older}")
  message(FATAL_ERROR "${OUT}: no upgrade row for older versions up to ${VERSION}:\n${rows}")
endif()
set(upgrade_code ${CMAKE_MATCH_1})
# 513: migrate features, and the maximum (this version) is included.
execute_process(
  COMMAND ${MSIBUILD} ${OUT}
          -q "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
          -q "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('${upgrade_code}', '${VERSION}', 513, 'WIX_UPGRADE_DETECTED')"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "msibuild could not rewrite the upgrade row of ${OUT}")
endif()
