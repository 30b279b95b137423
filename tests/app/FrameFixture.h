#pragma once

#include "CFakeAppServices.h"
#include "CLorvanApp.h"
#include "CMainFrame.h"
#include "CXDBSession.h"
#include "CXItem.h"
#include "CXMap.h"
#include "CommandIcons.h"
#include "FixtureSchool.h"
#include "OpenDatabase.h"
#include "ProgramModules.h"
#include "ProgramSeams.h"
#include "RecordConsts.h"
#include "Resources.h"
#include "XDateTime.h"
#include "XDrawing.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

// The real frame with its ribbon and navigation pane over the fixture school, every module
// the program registers, the seams installed, and a user the test shapes (the
// administrator until it says otherwise).
class FrameFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_modules.Create();
        CXDBSession session;
        session.Connect();
        ASSERT_TRUE(MarkWritableColumns(session));
        ASSERT_TRUE(BuildFixtureSchool(m_school));
        m_user.m_nMduID = MDU_TEACHER;
        m_user.m_strName = QStringLiteral("Admin");
        m_user.RightRole() = ROLE_ADMIN;
        CFakeAppServices::Installed().user = &m_user;
        InstallModuleLayerSeams();
        MakeFrame();
    }
    void TearDown() override
    {
        InstallFrameSeams(nullptr, nullptr, nullptr, {});
        m_frame.reset();
        RemoveModuleLayerSeams();
        CFakeAppServices::Installed().Clear();
        SetScreenDpiOverride(0, 0);
        XClock::Reset();
    }
    void MakeFrame()
    {
        InstallFrameSeams(nullptr, nullptr, nullptr, {});
        m_frame.reset();
        m_frame = std::make_unique<CMainFrame>();
        CMainFrame* frame = m_frame.get();
        InstallFrameSeams(frame, frame, nullptr, {});
    }
    // The program's own command icons, as after a login: they give the large ribbon buttons,
    // the lists' side buttons and the detail button the sizes they are drawn at.
    void UseProgramIcons()
    {
        m_iconApp = std::make_unique<CLorvanApp>();
        LoadCommandIcons(*m_iconApp);
        CFakeAppServices::Installed().commandIcon = [app = m_iconApp.get()](int id, QRgb tint, bool large) {
            return app->CommandIcon(id, tint, large);
        };
    }
    // An operator granted only these rights, by module.
    void BecomeOperator(std::initializer_list<std::pair<int, int>> rights)
    {
        CXMap map;
        for (auto [mdu, bits] : rights)
            map.SetText(mdu, QString::number(bits));
        m_user.RightRole() = ROLE_OPERATOR;
        m_user.RightData() = map.ToXml();
    }
    static void Pump()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<CLorvanApp> m_iconApp; // outlives the frame (TearDown drops the frame first)
    TempDatabase m_db;
    XProgramModules m_modules;
    XFixtureSchool m_school;
    CXItem m_user;
    std::unique_ptr<CMainFrame> m_frame;
};
