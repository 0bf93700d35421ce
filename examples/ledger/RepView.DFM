object ReportView: TReportView
  Left = 220
  Top = 140
  Width = 400
  Height = 300
  Caption = 'Monthly Report'
  OnShow = FormShow
  object memReport: TMemo
    Left = 8
    Top = 8
    Width = 377
    Height = 225
    ReadOnly = True
    TabOrder = 0
  end
  object cmdPrint: TButton
    Left = 296
    Top = 240
    Width = 89
    Height = 25
    Caption = '&Print'
    TabOrder = 1
    OnClick = cmdPrintClick
  end
end
