unit Accounts;

{ Editing the accounts: a name and an opening amount each. }

interface

uses
  SysUtils, Classes, Controls, Forms, StdCtrls;

type
  TAccountsForm = class(TForm)
    txtName: TEdit;
    txtAmount: TEdit;
    cmdAdd: TButton;
    procedure cmdAddClick(Sender: TObject);
  private
    FBalance: Double;
  public
    property Balance: Double read FBalance;
  end;

var
  AccountsForm: TAccountsForm;

implementation

{$R *.DFM}

procedure TAccountsForm.cmdAddClick(Sender: TObject);
begin
  FBalance := FBalance + StrToFloat(txtAmount.Text);
  txtName.Text := '';
  txtAmount.Text := '';
end;

end.
