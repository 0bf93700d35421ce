object MainForm: TMainForm
  Left = 200
  Top = 120
  Width = 360
  Height = 260
  Caption = 'Household Ledger'
  OnCreate = FormCreate
  object labBalance: TLabel
    Left = 16
    Top = 12
    Width = 120
    Height = 16
    Caption = '0.00'
  end
  object lstAccounts: TListBox
    Left = 16
    Top = 36
    Width = 217
    Height = 177
    TabOrder = 0
  end
  object cmdAccounts: TButton
    Left = 248
    Top = 36
    Width = 89
    Height = 25
    Caption = '&Accounts...'
    TabOrder = 1
    OnClick = cmdAccountsClick
  end
  object cmdReport: TButton
    Left = 248
    Top = 68
    Width = 89
    Height = 25
    Caption = '&Report...'
    TabOrder = 2
    OnClick = cmdReportClick
  end
end
