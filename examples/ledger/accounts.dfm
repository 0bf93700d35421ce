object AccountsForm: TAccountsForm
  Left = 240
  Top = 160
  Width = 300
  Height = 140
  BorderStyle = bsDialog
  Caption = 'Accounts'
  object txtName: TEdit
    Left = 12
    Top = 12
    Width = 160
    Height = 24
    TabOrder = 0
  end
  object txtAmount: TEdit
    Left = 12
    Top = 44
    Width = 160
    Height = 24
    TabOrder = 1
  end
  object cmdAdd: TButton
    Left = 188
    Top = 12
    Width = 89
    Height = 25
    Caption = '&Add'
    Default = True
    TabOrder = 2
    OnClick = cmdAddClick
  end
end
