unit Main;

{ The ledger's main window: the account list and the running balance. }

interface

uses
  SysUtils, WinTypes, WinProcs, Classes, Graphics, Controls, Forms, StdCtrls;

type
  TMainForm = class(TForm)
    lstAccounts: TListBox;
    labBalance: TLabel;
    cmdAccounts: TButton;
    cmdReport: TButton;
    procedure FormCreate(Sender: TObject);
    procedure cmdAccountsClick(Sender: TObject);
    procedure cmdReportClick(Sender: TObject);
  private
    procedure ShowBalance;
  end;

var
  MainForm: TMainForm;

implementation

{$R *.DFM}

uses Accounts, RepView, DateUtil;

procedure TMainForm.FormCreate(Sender: TObject);
begin
  Caption := 'Household Ledger - ' + MonthName(Date);
  ShowBalance;
end;

procedure TMainForm.ShowBalance;
begin
  labBalance.Caption := FormatFloat('#,##0.00', AccountsForm.Balance);
end;

procedure TMainForm.cmdAccountsClick(Sender: TObject);
begin
  AccountsForm.ShowModal;
  ShowBalance;
end;

procedure TMainForm.cmdReportClick(Sender: TObject);
begin
  ReportView.ShowModal;
end;

end.
